#include "extract/DocumentReader.h"

#include "extract/DocReader.h"
#include "extract/DocumentLimits.h"
#include "extract/DocxChunks.h"
#include "extract/DocxReader.h"
#include "extract/HwpReader.h"
#include "base/FileContents.h"
#include "extract/OdtReader.h"
#include "extract/RtfReader.h"
#include "wrap/heif/HeifDecoder.h"
#include "wrap/leptonica/ImageDecoder.h"
#include "wrap/zip/ZipArchive.h"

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

Result<std::string> odtText(std::string contentXml, const zip::ZipArchive&) { return odtBodyText(std::move(contentXml)); }

}

Result<std::string> readDocument(const std::string& path, std::string_view extension)
{
    // A package's text is its TXT.rtf; its pictures are not text.
    std::string file = extension == "rtfd" ? path + "/TXT.rtf" : path;
    auto bytes = readRegularFile(file, kMaxMemberBytes);
    if (!bytes)
        return fail(Error { file + " cannot be read" });
    if (extension == "docx")
        return zipPartText(std::move(*bytes), "word/document.xml", docxText);
    if (extension == "odt")
        return zipPartText(std::move(*bytes), "content.xml", odtText);
    if (extension == "doc")
        return readDoc(std::move(*bytes));
    if (extension == "hwp")
        return readHwp(std::move(*bytes));
    if (extension == "rtf" || extension == "rtfd")
        return rtfText(*bytes);
    return fail(Error { "no reader for ." + std::string(extension) });
}

Result<GreyImage> decodeImageFile(const std::string& path, std::string_view extension)
{
    auto bytes = readRegularFile(path);
    if (!bytes)
        return fail(Error { path + " cannot be read" });
    if (extension == "heic" || extension == "heif")
        return heif::decodeHeif(*bytes, kMaxImagePixels);
    return leptonica::decodeImage(*bytes, kMaxImagePixels);
}

}
