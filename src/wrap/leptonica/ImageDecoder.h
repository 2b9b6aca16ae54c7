#pragma once

#include "base/GreyImage.h"
#include "base/Result.h"

#include <cstdint>
#include <string_view>

namespace nearkit::leptonica {

// Decodes the first image of a png, jpeg, tiff (first page), gif, bmp or webp file to grey,
// with transparent parts laid on white as a viewer shows them. The header is read first: an image
// of more than `maxPixels` pixels is refused before any pixel is decoded.
Result<GreyImage> decodeImage(std::string_view bytes, uint64_t maxPixels);

}
