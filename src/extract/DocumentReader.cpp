#include "extract/DocumentReader.h"

#include "extract/DocReader.h"
#include "extract/DocumentLimits.h"
#include "extract/DocxReader.h"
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
Status<> zipPartText(std::string fileBytes, std::string_view part, Status<> (*bodyText)(std::string, TextSink&), TextSink& sink)
{
    auto archive = TRY(zip::ZipArchive::open(std::move(fileBytes)));
    auto xml = TRY(archive.read(part, kMaxMemberBytes));
    return bodyText(std::move(xml), sink);
}

}

Status<> readDocument(const std::string& path, std::string_view extension, TextSink& sink)
{
    // A package's text is its TXT.rtf; its pictures are not text.
    std::string file = extension == "rtfd" ? path + "/TXT.rtf" : path;
    auto bytes = readRegularFile(file, kMaxMemberBytes);
    if (!bytes)
        return fail(Error { file + " cannot be read" });
    if (extension == "docx")
        return zipPartText(std::move(*bytes), "word/document.xml", docxBodyText, sink);
    if (extension == "odt")
        return zipPartText(std::move(*bytes), "content.xml", odtBodyText, sink);
    if (extension == "doc")
        return readDoc(std::move(*bytes), sink);
    if (extension == "rtf" || extension == "rtfd")
        return rtfText(*bytes, sink);
    return fail(Error { "no reader for ." + std::string(extension) });
}

Result<std::string> readDocument(const std::string& path, std::string_view extension)
{
    KeptText text;
    TRY(readDocument(path, extension, text));
    return std::move(text.text());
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
