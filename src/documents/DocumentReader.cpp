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
Result<std::string> zipPartText(std::string fileBytes, std::string_view part, BodyText&& bodyText)
{
    auto archive = TRY(zip::ZipArchive::open(std::move(fileBytes)));
    auto xml = TRY(archive.read(part, kMaxMemberBytes));
    return bodyText(std::move(xml), archive);
}

Result<std::string> docxText(std::string documentXml, const zip::ZipArchive& archive)
{
    DocxChunks chunks(archive);
    return docxBodyText(std::move(documentXml), [&](std::string_view id) { return chunks.text(id); });
}

Result<std::string> odtText(std::string contentXml, const zip::ZipArchive&)
{
    return odtBodyText(std::move(contentXml));
}

// Readers of packages that name their own parts.
template<Result<std::string> (*read)(const zip::ZipArchive&)>
Result<std::string> packageText(std::string fileBytes, size_t)
{
    return read(TRY(zip::ZipArchive::open(std::move(fileBytes))));
}

struct DocumentFormat {
    std::string_view extension;
    Result<std::string> (*read)(std::string fileBytes, size_t maxTextBytes);
    // For a reader whose library opens the file itself (and bounds it first); `read` is then unused.
    Result<std::string> (*readPath)(const std::string& path, size_t maxTextBytes) = nullptr;
};

constexpr DocumentFormat kFormats[] = {
    { "docx", [](std::string bytes, size_t) { return zipPartText(std::move(bytes), "word/document.xml", docxText); } },
    { "odt", [](std::string bytes, size_t) { return zipPartText(std::move(bytes), "content.xml", odtText); } },
    { "doc", [](std::string bytes, size_t) { return readDoc(std::move(bytes)); } },
    { "rtf", [](std::string bytes, size_t) { return rtfText(bytes); } },
    { "rtfd", [](std::string bytes, size_t) { return rtfText(bytes); } },
    { "hwp", [](std::string bytes, size_t) { return readHwp(std::move(bytes)); } },
    { "hwpx", packageText<hwpxText> },
    { "xlsx",
        [](std::string bytes, size_t maxTextBytes) -> Result<std::string> {
            return xlsxText(TRY(zip::ZipArchive::open(std::move(bytes))), maxTextBytes);
        } },
    { "ods",
        [](std::string bytes, size_t maxTextBytes) {
            return zipPartText(std::move(bytes), "content.xml", [&](std::string xml, const zip::ZipArchive& archive) {
                // Without its styles part, cells show their stored values.
                return odsText(std::move(xml), maxTextBytes, archive.read("styles.xml", kMaxMemberBytes).valueOr(std::string()));
            });
        } },
    { "xls", nullptr, readXls },
    { "pptx", packageText<pptxText> },
    { "ppt", [](std::string bytes, size_t maxTextBytes) { return readPpt(std::move(bytes), maxTextBytes); } },
    { "odp",
        [](std::string bytes, size_t) {
            return zipPartText(std::move(bytes), "content.xml", [](std::string xml, const zip::ZipArchive&) { return odpText(std::move(xml)); });
        } },
    { "epub", packageText<epubText> },
};

}

Result<std::string> readDocument(const std::string& path, std::string_view extension, size_t maxTextBytes)
{
    auto format = std::find_if(std::begin(kFormats), std::end(kFormats), [&](const DocumentFormat& format) { return format.extension == extension; });
    if (format == std::end(kFormats))
        return fail(Error { "no reader for ." + std::string(extension) });
    if (format->readPath)
        return format->readPath(path, maxTextBytes);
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
