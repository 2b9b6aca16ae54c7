#pragma once

#include "base/GreyImage.h"
#include "base/Result.h"

#include <cstdint>
#include <string_view>

namespace nearkit::heif {

// Decodes the primary image of a HEIC/HEIF file to grey (its luma plane), turned as the file asks.
// The size in the container is checked first: more than `maxPixels` pixels is refused before decoding.
Result<GreyImage> decodeHeif(std::string_view bytes, uint64_t maxPixels);

}
