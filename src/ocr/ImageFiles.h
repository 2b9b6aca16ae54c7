#pragma once

#include "base/GreyImage.h"
#include "base/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nearkit {

// The most pixels an image may have to be decoded: 100 megapixels, more than a 600 dpi scan of
// an A3 page, and at most 400 MB while the decoder holds it in colour.
inline constexpr uint64_t kMaxImagePixels = 100'000'000;

// The first image of an image file as grey, chosen by its lower-cased extension: heic and heif
// through libheif, the other image types through Leptonica. Fails for unreadable, damaged or
// oversized images.
Result<GreyImage> decodeImageFile(const std::string& path, std::string_view extension);

}
