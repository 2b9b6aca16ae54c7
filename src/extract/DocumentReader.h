#pragma once

#include "base/GreyImage.h"
#include "base/Result.h"
#include "extract/TextSink.h"

#include <string>
#include <string_view>

namespace nearkit {

// The plain text of a word-processor document, chosen by its lower-cased extension: docx, doc,
// odt, rtf, or rtfd (a package folder whose text is its TXT.rtf). Fails when the file cannot be
// read or is not a readable document of that kind.
Status<> readDocument(const std::string& path, std::string_view extension, TextSink& sink);
Result<std::string> readDocument(const std::string& path, std::string_view extension);

// The first image of an image file as grey, chosen by its lower-cased extension: heic and heif
// through libheif, the other image types through Leptonica. Fails for unreadable, damaged or
// oversized images.
Result<GreyImage> decodeImageFile(const std::string& path, std::string_view extension);

}
