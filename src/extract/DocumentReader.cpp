#include "extract/DocumentReader.h"

#include "extract/DocReader.h"
#include "extract/DocumentLimits.h"
#include "extract/DocxReader.h"
#include "extract/FileContents.h"
#include "extract/OdtReader.h"
#include "extract/RtfReader.h"
#include "wrap/heif/HeifDecoder.h"
#include "wrap/leptonica/ImageDecoder.h"

namespace nearkit {

Result<std::string> readDocument(const std::string& path, std::string_view extension)
{
    // A package's text is its TXT.rtf; its pictures are not text.
    std::string file = extension == "rtfd" ? path + "/TXT.rtf" : path;
    auto bytes = readRegularFile(file, kMaxMemberBytes);
    if (!bytes)
        return fail(std::move(bytes).error());
    if (extension == "docx")
        return readDocx(std::move(*bytes));
    if (extension == "odt")
        return readOdt(std::move(*bytes));
    if (extension == "doc")
        return readDoc(std::move(*bytes));
    if (extension == "rtf" || extension == "rtfd")
        return rtfText(*bytes);
    return fail(Error { "no reader for ." + std::string(extension) });
}

Result<GreyImage> decodeImageFile(const std::string& path, std::string_view extension)
{
    auto bytes = readRegularFile(path);
    if (!bytes)
        return fail(std::move(bytes).error());
    if (extension == "heic" || extension == "heif")
        return heif::decodeHeif(*bytes, kMaxImagePixels);
    return leptonica::decodeImage(*bytes, kMaxImagePixels);
}

}
