#include "documents/DocumentReader.h"

#include "base/FileContents.h"
#include "base/Paths.h"
#include "documents/DocReader.h"
#include "documents/DocxChunks.h"
#include "documents/DocxReader.h"
#include "documents/EpubReader.h"
#include "documents/HwpReader.h"
#include "documents/HwpxReader.h"
#include "documents/OdsReader.h"
#include "documents/OdtReader.h"
#include "documents/PackageParts.h"
#include "documents/PptReader.h"
#include "documents/RtfReader.h"
#include "documents/SlidesReader.h"
#include "documents/XlsReader.h"
#include "documents/XlsxReader.h"
#include "text/DocumentLimits.h"
#include "wrap/zip/ZipArchive.h"

#include <algorithm>

namespace nearkit {

namespace {

// The text of one XML part of a zip-packaged document, which `bodyText` reads with the archive at
// hand for the parts it refers to. A truncated file has no central directory and an encrypted
// .docx is no zip at all, so both fail on opening.
template<typename BodyText>
auto zipPartText(std::string fileBytes, std::string_view part, BodyText&& bodyText)
    -> decltype(bodyText(std::string(), std::declval<zip::ZipArchive&>()))
{
    auto archive = TRY(zip::ZipArchive::open(std::move(fileBytes)));
    auto xml = TRY(archive.read(part, kMaxMemberBytes));
    return bodyText(std::move(xml), archive);
}

// The text of a format that has no notes.
Result<NotedText> unnoted(Result<std::string> text)
{
    return std::move(text).map([](std::string plain) { return NotedText { std::move(plain), {} }; });
}

// A note part's text, or none when the package has no such part or it cannot be read.
std::string notePart(const zip::ZipArchive& archive, const std::vector<Relationship>& relationships, std::string_view type)
{
    auto found = std::find_if(relationships.begin(), relationships.end(), [&](const Relationship& r) { return r.type == type && !r.part.empty(); });
    if (found == relationships.end())
        return {};
    return archive.read(found->part, kMaxMemberBytes).valueOr(std::string());
}

Result<NotedText> docxPackageText(std::string documentXml, const zip::ZipArchive& archive)
{
    DocxChunks chunks(archive);
    DocxNotes notes;
    if (auto relationships = partRelationships(archive, "word/document.xml")) {
        notes.footnotes = docxNoteTexts(notePart(archive, *relationships, "footnotes"));
        notes.endnotes = docxNoteTexts(notePart(archive, *relationships, "endnotes"));
    }
    return docxText(
        std::move(documentXml), [&](std::string_view id) { return chunks.text(id); }, notes);
}

Result<NotedText> odtPackageText(std::string contentXml, const zip::ZipArchive&)
{
    return odtText(std::move(contentXml));
}

// Readers of packages that name their own parts.
template<auto read>
Result<NotedText> packageText(std::string fileBytes, size_t)
{
    auto text = read(TRY(zip::ZipArchive::open(std::move(fileBytes))));
    if constexpr (std::is_same_v<decltype(text), Result<NotedText>>)
        return text;
    else
        return unnoted(std::move(text));
}

struct DocumentFormat {
    std::string_view extension;
    Result<NotedText> (*read)(std::string fileBytes, size_t maxTextBytes);
    // For a reader whose library opens the file itself (and bounds it first); `read` is then unused.
    Result<std::string> (*readPath)(const std::string& path, size_t maxTextBytes) = nullptr;
};

constexpr DocumentFormat kFormats[] = {
    { "docx", [](std::string bytes, size_t) { return zipPartText(std::move(bytes), "word/document.xml", docxPackageText); } },
    { "odt", [](std::string bytes, size_t) { return zipPartText(std::move(bytes), "content.xml", odtPackageText); } },
    { "doc", [](std::string bytes, size_t) { return unnoted(readDoc(std::move(bytes))); } },
    { "rtf", [](std::string bytes, size_t) { return unnoted(rtfText(bytes)); } },
    { "rtfd", [](std::string bytes, size_t) { return unnoted(rtfText(bytes)); } },
    { "hwp", [](std::string bytes, size_t) { return readHwp(std::move(bytes)); } },
    { "hwpx", packageText<hwpxText> },
    { "xlsx",
        [](std::string bytes, size_t maxTextBytes) -> Result<NotedText> {
            return unnoted(xlsxText(TRY(zip::ZipArchive::open(std::move(bytes))), maxTextBytes));
        } },
    { "ods",
        [](std::string bytes, size_t maxTextBytes) {
            return unnoted(zipPartText(std::move(bytes), "content.xml", [&](std::string xml, const zip::ZipArchive& archive) {
                // Without its styles part, cells show their stored values.
                return odsText(std::move(xml), maxTextBytes, archive.read("styles.xml", kMaxMemberBytes).valueOr(std::string()));
            }));
        } },
    { "xls", nullptr, readXls },
    { "pptx", packageText<pptxText> },
    { "ppt", [](std::string bytes, size_t maxTextBytes) { return unnoted(readPpt(std::move(bytes), maxTextBytes)); } },
    { "odp",
        [](std::string bytes, size_t) {
            return unnoted(
                zipPartText(std::move(bytes), "content.xml", [](std::string xml, const zip::ZipArchive&) { return odpText(std::move(xml)); }));
        } },
    { "epub", packageText<epubText> },
};

}

Result<std::string> readDocument(const std::string& path, std::string_view extension, size_t maxTextBytes)
{
    return readDocumentWithNotes(path, extension, maxTextBytes).map(withNotesAtEnd);
}

Result<NotedText> readDocumentWithNotes(const std::string& path, std::string_view extension, size_t maxTextBytes)
{
    auto format = std::find_if(std::begin(kFormats), std::end(kFormats), [&](const DocumentFormat& format) { return format.extension == extension; });
    if (format == std::end(kFormats))
        return fail(Error { "no reader for ." + std::string(extension) });
    if (format->readPath)
        return unnoted(format->readPath(path, maxTextBytes));
    // A package's text is its TXT.rtf; its pictures are not text.
    std::string file = extension == "rtfd" ? path + "/TXT.rtf" : path;
    auto bytes = readRegularFile(file, kMaxMemberBytes);
    if (!bytes && fileSize(file) > kMaxMemberBytes)
        return fail(Error::tooLarge(file + " is larger than a document may be"));
    if (!bytes)
        return fail(Error { file + " cannot be read" });
    return format->read(std::move(*bytes), maxTextBytes);
}

}
