/*
 * Builds lists of (member name, content) pairs for xlsx, OpenDocument, docx, hwpx, pptx and epub
 * packages. Caller text is spliced in verbatim without XML escaping. The relationships helper
 * numbers ids rId1, rId2 and so on in order. The xlsx and pptx builders depend on this, since they
 * emit matching r:id values by counting their parts in that same order.
 */
#include "support/OfficeFixtures.h"

#include <algorithm>

namespace nearkit::test {

namespace {

constexpr const char* kXmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kOfficeRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Each Type is the office relationships namespace plus "/" plus the given type. Ids follow list
// position from rId1.
std::string relationships(const std::vector<std::pair<std::string, std::string>>& typeAndTarget)
{
    std::string xml = std::string(kXmlHeader) + "<Relationships xmlns=\"" + kRelationshipsNs + "\">";
    for (size_t i = 0; i < typeAndTarget.size(); ++i)
        xml += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + kOfficeRelationships + "/"
            + typeAndTarget[i].first + "\" Target=\"" + typeAndTarget[i].second + "\"/>";
    return xml + "</Relationships>";
}

}

Members xlsxMembers(const Workbook& workbook)
{
    Members members;
    // The content types part lists no types.
    members.emplace_back("[Content_Types].xml", std::string(kXmlHeader) + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    members.emplace_back("_rels/.rels", relationships({ { "officeDocument", "xl/workbook.xml" } }));

    std::vector<std::pair<std::string, std::string>> parts;
    std::string sheets;
    for (size_t i = 0; i < workbook.sheets.size(); ++i) {
        const auto& [name, body] = workbook.sheets[i];
        // Sheets enter parts first, so sheet i always has relationship rId(i+1), matching its r:id
        // below. Shared strings and styles take the ids after them.
        parts.emplace_back("worksheet", "worksheets/sheet" + std::to_string(i + 1) + ".xml");
        // A sheet is hidden when its name appears anywhere in hiddenSheets.
        bool hidden = std::find(workbook.hiddenSheets.begin(), workbook.hiddenSheets.end(), name) != workbook.hiddenSheets.end();
        sheets += "<sheet name=\"" + name + "\" sheetId=\"" + std::to_string(i + 1) + "\"" + (hidden ? " state=\"hidden\"" : "")
            + " r:id=\"rId" + std::to_string(i + 1) + "\"/>";
        auto afterRows = workbook.afterRows.find(name);
        members.emplace_back("xl/" + parts.back().second,
            std::string(kXmlHeader) + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + body
                + "</sheetData>" + (afterRows == workbook.afterRows.end() ? "" : afterRows->second) + "</worksheet>");
    }
    // The shared strings part and its relationship exist only when there are strings. Each text is
    // wrapped in <t> with spaces preserved.
    if (!workbook.sharedStrings.empty()) {
        parts.emplace_back("sharedStrings", "sharedStrings.xml");
        std::string strings = std::string(kXmlHeader) + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        for (const auto& text : workbook.sharedStrings)
            strings += "<si><t xml:space=\"preserve\">" + text + "</t></si>";
        members.emplace_back("xl/sharedStrings.xml", strings + "</sst>");
    }
    if (!workbook.styles.empty()) {
        parts.emplace_back("styles", "/xl/styles.xml");   // an absolute target, as some writers use
        members.emplace_back("xl/styles.xml", workbook.styles);
    }
    // The workbook relationships are written only after parts is complete.
    members.emplace_back("xl/_rels/workbook.xml.rels", relationships(parts));
    members.emplace_back("xl/workbook.xml",
        std::string(kXmlHeader) + "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\""
            + kOfficeRelationships + "\">" + workbook.workbookExtra + "<sheets>" + sheets + "</sheets></workbook>");
    return members;
}

Members openDocumentMembers(const std::string& mimetype, const std::string& contentXml)
{
    // The mimetype member comes first in the list, and the manifest lists no files.
    return { { "mimetype", mimetype },
        { "META-INF/manifest.xml",
            std::string(kXmlHeader) + "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"/>" },
        { "content.xml", contentXml } };
}

Members docxMembers(const std::string& body, const std::string& footnotes, const std::string& endnotes)
{
    constexpr std::string_view kWordNamespace = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    constexpr std::string_view kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    Members members { { "[Content_Types].xml",
                          std::string(kXmlHeader) + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                              "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>" },
        { "_rels/.rels",
            std::string(kXmlHeader) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\""
                + std::string(kRelationships) + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>" },
        { "word/document.xml", std::string(kXmlHeader) + "<w:document " + std::string(kWordNamespace) + "><w:body>" + body + "</w:body></w:document>" } };
    std::string relationships;
    // The relationship id is "rId" plus the kind, such as rIdfootnotes. The part goes under
    // word/notes/, so only the relationship finds it. Empty notes write nothing, but the rels part
    // is always written, possibly with no relationships.
    auto notesPart = [&](const std::string& notes, const char* kind, const char* root, const char* name) {
        if (notes.empty())
            return;
        relationships += "<Relationship Id=\"rId" + std::string(kind) + "\" Type=\"" + std::string(kRelationships) + "/" + kind + "\" Target=\"" + name + "\"/>";
        members.emplace_back(std::string("word/") + name,
            std::string(kXmlHeader) + "<w:" + root + " " + std::string(kWordNamespace) + ">" + notes + "</w:" + root + ">");
    };
    notesPart(footnotes, "footnotes", "footnotes", "notes/foot.xml");
    notesPart(endnotes, "endnotes", "endnotes", "notes/end.xml");
    members.emplace_back("word/_rels/document.xml.rels",
        std::string(kXmlHeader) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + relationships
            + "</Relationships>");
    return members;
}

Members hwpxMembers(const std::vector<std::string>& sections)
{
    Members members;
    members.emplace_back("mimetype", "application/hwp+zip");
    std::string manifest, spine;
    // Listed in reverse in the manifest: the spine decides the order.
    for (size_t i = sections.size(); i-- > 0;)
        manifest += "<opf:item id=\"section" + std::to_string(i) + "\" href=\"Contents/section" + std::to_string(i)
            + ".xml\" media-type=\"application/xml\"/>";
    for (size_t i = 0; i < sections.size(); ++i)
        spine += "<opf:itemref idref=\"section" + std::to_string(i) + "\" linear=\"yes\"/>";
    // The header item is in the manifest but not in the spine.
    members.emplace_back("Contents/content.hpf",
        std::string(kXmlHeader) + "<opf:package xmlns:opf=\"http://www.idpf.org/2007/opf/\"><opf:manifest>" + manifest
            + "<opf:item id=\"header\" href=\"Contents/header.xml\" media-type=\"application/xml\"/></opf:manifest><opf:spine>"
            + spine + "</opf:spine></opf:package>");
    members.emplace_back("Contents/header.xml", std::string(kXmlHeader) + "<hh:head xmlns:hh=\"http://www.hancom.co.kr/hwpml/2011/head\"/>");
    for (size_t i = 0; i < sections.size(); ++i)
        members.emplace_back("Contents/section" + std::to_string(i) + ".xml",
            std::string(kXmlHeader) + "<hs:sec xmlns:hs=\"http://www.hancom.co.kr/hwpml/2011/section\" "
                "xmlns:hp=\"http://www.hancom.co.kr/hwpml/2011/paragraph\">" + sections[i] + "</hs:sec>");
    return members;
}

std::string slideTextShape(const std::string& text)
{
    std::string paragraphs;
    size_t start = 0;
    // Using <= makes empty text give one empty paragraph. "a\nb" gives two paragraphs, and "a\n"
    // gives "a" and an empty one.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        paragraphs += "<a:p><a:r><a:rPr lang=\"ko-KR\"/><a:t>" + line + "</a:t></a:r></a:p>";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Text\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>"
        + paragraphs + "</p:txBody></p:sp>";
}

Members pptxMembers(const std::vector<Slide>& slides)
{
    const std::string namespaces = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                                   "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
    Members members;
    members.emplace_back("[Content_Types].xml", std::string(kXmlHeader) + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    members.emplace_back("_rels/.rels", relationships({ { "officeDocument", "ppt/presentation.xml" } }));
    std::vector<std::pair<std::string, std::string>> parts;
    std::string list;
    // Slide files are numbered backwards, so that only the presentation's list gives the order.
    for (size_t i = 0; i < slides.size(); ++i) {
        // With three slides the files are slide3, slide2 and slide1 in list order. Relationship
        // rId(i+1) and sldId 256+i follow the list position instead.
        std::string file = "slide" + std::to_string(slides.size() - i) + ".xml";
        parts.emplace_back("slide", "slides/" + file);
        list += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
        members.emplace_back("ppt/slides/" + file,
            std::string(kXmlHeader) + "<p:sld " + namespaces + "><p:cSld><p:spTree><p:nvGrpSpPr/><p:grpSpPr/>" + slides[i].shapes
                + "</p:spTree></p:cSld></p:sld>");
        // A slide gets a rels part only when it has notes. Its layout is then rId1 and its notes
        // rId2.
        if (!slides[i].notes.empty()) {
            std::string notes = "notesSlide" + std::to_string(slides.size() - i) + ".xml";
            members.emplace_back("ppt/slides/_rels/" + file + ".rels",
                relationships({ { "slideLayout", "../slideLayouts/slideLayout1.xml" }, { "notesSlide", "../notesSlides/" + notes } }));
            std::string image = "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Slide Image\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"sldImg\"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>";
            std::string number = "<p:sp><p:nvSpPr><p:cNvPr id=\"4\" name=\"Number\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"sldNum\"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:p><a:fld type=\"slidenum\"><a:t>"
                + std::to_string(i + 1) + "</a:t></a:fld></a:p></p:txBody></p:sp>";
            std::string body = slideTextShape(slides[i].notes);
            // slideTextShape writes exactly one empty <p:nvPr/>, and it becomes the body
            // placeholder with idx 1.
            body.replace(body.find("<p:nvPr/>"), 9, "<p:nvPr><p:ph type=\"body\" idx=\"1\"/></p:nvPr>");
            members.emplace_back("ppt/notesSlides/" + notes,
                std::string(kXmlHeader) + "<p:notes " + namespaces + "><p:cSld><p:spTree><p:nvGrpSpPr/><p:grpSpPr/>" + image + body + number
                    + "</p:spTree></p:cSld></p:notes>");
        }
    }
    members.emplace_back("ppt/_rels/presentation.xml.rels", relationships(parts));
    members.emplace_back("ppt/presentation.xml",
        std::string(kXmlHeader) + "<p:presentation " + namespaces + "><p:sldIdLst>" + list + "</p:sldIdLst></p:presentation>");
    return members;
}

Members epubMembers(const std::vector<std::string>& bodies)
{
    Members members;
    members.emplace_back("mimetype", "application/epub+zip");
    members.emplace_back("META-INF/container.xml",
        std::string(kXmlHeader) + "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
            "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
    std::string manifest, spine;
    for (size_t i = bodies.size(); i-- > 0;)
        manifest += "<item id=\"c" + std::to_string(i) + "\" href=\"text/chapter%20" + std::to_string(i)
            + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
    for (size_t i = 0; i < bodies.size(); ++i)
        spine += "<itemref idref=\"c" + std::to_string(i) + "\"/>";
    members.emplace_back("OEBPS/content.opf",
        std::string(kXmlHeader) + "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\">"
            "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Book</dc:title></metadata><manifest>" + manifest
            + "</manifest><spine>" + spine + "</spine></package>");
    for (size_t i = 0; i < bodies.size(); ++i)
        members.emplace_back("OEBPS/text/chapter " + std::to_string(i) + ".xhtml",
            std::string(kXmlHeader) + "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Chapter</title>"
                "<style>p { margin: 0 }</style></head><body>" + bodies[i] + "</body></html>");
    return members;
}

}
