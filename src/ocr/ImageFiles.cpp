#include "ocr/ImageFiles.h"

#include "base/FileContents.h"
#include "wrap/heif/HeifDecoder.h"
#include "wrap/leptonica/ImageDecoder.h"

namespace nearkit {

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
