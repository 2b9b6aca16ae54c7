#include "extract/DocumentReader.h"

#include "extract/DocReader.h"
#include "extract/DocumentLimits.h"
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

// The text of one XML part of a zip-packaged document. A truncated file has no central
// directory and an encrypted .docx is no zip at all, so both fail on opening.
Result<std::string> zipPartText(std::string fileBytes, std::string_view part, Result<std::string> (*bodyText)(std::string))
{
    auto archive = zip::ZipArchive::open(std::move(fileBytes));
    if (!archive)
        return fail(std::move(archive).error());
    auto xml = archive->read(part, kMaxMemberBytes);
    if (!xml)
        return fail(std::move(xml).error());
    return bodyText(std::move(*xml));
}

}

Result<std::string> readDocument(const std::string& path, std::string_view extension)
{
    // A package's text is its TXT.rtf; its pictures are not text.
    std::string file = extension == "rtfd" ? path + "/TXT.rtf" : path;
    auto bytes = readRegularFile(file, kMaxMemberBytes);
    if (!bytes)
        return fail(Error { file + " cannot be read" });
    if (extension == "docx")
        return zipPartText(std::move(*bytes), "word/document.xml", docxBodyText);
    if (extension == "odt")
        return zipPartText(std::move(*bytes), "content.xml", odtBodyText);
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
