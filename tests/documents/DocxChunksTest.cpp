#include "documents/DocumentReader.h"
#include "documents/DocxChunks.h"
#include "documents/HtmlRenderer.h"
#include "wrap/gumbo/HtmlWalker.h"
#include "wrap/zip/ZipArchive.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(HtmlText, ShowsTheTextABrowserShows)
{
    const TextCase cases[] = {
        { "paragraphs, white space collapsed", "<p>Dear   team,\n  the figures</p><p>are below.</p>", "Dear team, the figures\nare below.\n" },
        { "line breaks and headings", "<h1>Title</h1>one<br>two<br/><br>three", "Title\none\ntwo\n\nthree\n" },
        { "lists", "<ul><li>first<li>second</ul><ol><li>third</li></ol>", "first\nsecond\nthird\n" },
        { "table rows and cells", "<table><tr><th>Region<th>매출<tr><td>Seoul<td><p>12.50</p><p>won</p></table>after",
          "Region\t매출\nSeoul\t12.50 won\nafter\n" },
        { "empty cells keep their place", "<table><tr><td><td>B</tr></table>", "\tB\n" },
        { "head, scripts and styles left out",
          "<html><head><title>T</title><style>p{}</style></head><body><script>x()</script><p>body</p><noscript>n</noscript></body></html>",
          "body\n" },
        { "entities", "<p>a &amp; b &lt;c&gt; &#xD55C; caf&eacute;&nbsp;x</p>", "a & b <c> 한 café\u00A0x\n" },
        { "pre keeps its white space", "<pre>a  b\n  c</pre>d", "a  b\n  c\nd\n" },
        { "inline elements run on", "<p>one <b>bold</b><i>italic</i> <span>span</span></p>", "one bolditalic span\n" },
        { "broken markup is repaired", "<p>open <b>bold <div>block</p> tail", "open bold\nblock\ntail\n" },
        { "a fragment without markup", "just text", "just text\n" },
        { "nothing", "", "" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto text = htmlText(test.input);
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(*text, test.expected);
    }
}

TEST(HtmlText, RefusesNestingThatWouldTakeTheParserMinutes)
{
    struct Case {
        const char* name;
        std::string html;
        size_t bound;
    };
    auto repeated = [](std::string_view piece, size_t count) {
        std::string out;
        for (size_t k = 0; k < count; ++k)
            out += piece;
        return out;
    };
    const Case cases[] = {
        { "closed elements", "<div><div></div></div><div></div>", 2 },
        { "void and self-closed elements", "<br><img src=x><hr><p/>", 0 },
        { "items that close their kind", "<ul><li>a<li>b<li>c</ul>", 2 },
        { "text with a less-than sign", "a < b and <!-- <div> -->", 0 },
        { "a long list of unclosed items", "<ol>" + repeated("<li>x", 5000), 2 },
        { "deep formatting", repeated("<b>x", 5000), 5000 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(html::nestingBound(test.html), test.bound);
    }
    EXPECT_TRUE(htmlText(repeated("<div>", html::kMaxHtmlDepth)));
    EXPECT_FALSE(htmlText(repeated("<div>", html::kMaxHtmlDepth + 1)));
    EXPECT_FALSE(htmlText(repeated("<b>x", 100000)));   // seconds to minutes in the parser: refused at once
}

TEST(DocxChunks, ReadsEachChunkTypeWithItsReader)
{
    struct Case {
        const char* type;
        std::string bytes;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        { "text/html", "<p>Hello <b>there</b></p>", "Hello there\n" },
        { "application/xhtml+xml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>x</p></body></html>", "x\n" },
        { "text/plain; charset=utf-8", "plain\nlines", "plain\nlines" },
        { "text/plain", "\xC7\xD1\xB1\xDB", "한글" },   // code page 949, as plain-text files are tried
        { "application/rtf", "{\\rtf1\\ansi caf\\'e9\\par}", "café\n" },
        { "text/RTF", "{\\rtf1 x}", "x" },
        { "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
          "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>inner</w:t></w:r></w:p></w:body></w:document>", "inner\n" },
        { "image/png", "\x89PNG", std::nullopt },
        { "application/rtf", "not rtf", std::nullopt },
        { "", "no type", std::nullopt },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.type);
        EXPECT_EQ(chunkText(test.type, test.bytes), test.text);
    }
}

std::string paragraph(std::string_view text) { return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>"; }
std::string chunk(std::string_view id) { return "<w:altChunk r:id=\"" + std::string(id) + "\"/>"; }

TEST(DocxChunks, ReadsEachImportedChunkAtItsPlace)
{
    const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/aFChunk";
    std::string document = R"(<?xml version="1.0" encoding="UTF-8"?><w:document)"
                           R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
                           R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)"
        + paragraph("Before") + chunk("rIdHtml") + paragraph("Middle") + chunk("rIdText") + chunk("rIdRtf")
        + "<w:tbl><w:tr><w:tc>" + paragraph("cell") + "</w:tc><w:tc>" + chunk("rIdCell") + "</w:tc></w:tr></w:tbl>"
        + chunk("rIdExternal") + chunk("rIdMissing") + chunk("rIdUnknown") + paragraph("After") + "</w:body></w:document>";
    std::string relationships = R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                R"(<Relationship Id="rIdHtml" Type=")" + type + R"(" Target="afchunk.htm"/>)"
                                R"(<Relationship Id="rIdText" Type=")" + type + R"(" Target="chunks/note.txt"/>)"
                                R"(<Relationship Id="rIdRtf" Type=")" + type + R"(" Target="/word/letter.rtf"/>)"
                                R"(<Relationship Id="rIdCell" Type=")" + type + R"(" Target="cell.htm"/>)"
                                R"(<Relationship Id="rIdExternal" Type=")" + type + R"(" Target="file:///etc/passwd" TargetMode="External"/>)"
                                R"(<Relationship Id="rIdMissing" Type=")" + type + R"(" Target="gone.htm"/>)"
                                R"(<Relationship Id="rIdUnknown" Type=")" + type + R"(" Target="picture.png"/>)"
                                R"(</Relationships>)";
    std::string types = R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                        R"(<Default Extension="xml" ContentType="application/xml"/><Default Extension="HTM" ContentType="application/xhtml+xml"/>)"
                        R"(<Default Extension="png" ContentType="image/png"/>)"
                        R"(<Override PartName="/word/chunks/NOTE.txt" ContentType="text/plain"/>)"
                        R"(<Override PartName="/word/letter.rtf" ContentType="application/rtf"/>)"
                        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
                        R"(</Types>)";
    test::TempFolder folder;
    std::string path = folder.file("chunks.docx");
    ASSERT_TRUE(zip::writeZip(path, { { "[Content_Types].xml", types }, { "word/document.xml", document },
                                        { "word/_rels/document.xml.rels", relationships },
                                        { "word/afchunk.htm", "<html><body><h2>Imported</h2><p>from <i>HTML</i></p></body></html>" },
                                        { "word/chunks/note.txt", "a note\nin two lines\n" },
                                        { "word/letter.rtf", "{\\rtf1\\mac Caf\\'8e\\par}" }, { "word/cell.htm", "<p>one</p><p>two</p>" },
                                        { "word/picture.png", "\x89PNG" } }));
    auto text = readDocument(path, "docx");
    ASSERT_TRUE(text) << text.error().description;
    EXPECT_EQ(*text, "Before\nImported\nfrom HTML\nMiddle\na note\nin two lines\nCafé\ncell\tone two\nAfter\n");
}

}
}
