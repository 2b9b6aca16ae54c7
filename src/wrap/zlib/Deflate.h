#pragma once

#include "base/Result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace nearkit::zlib {

// Inflates raw deflate data (no zlib or gzip header), as HWP stores its streams. Fails when the
// data is damaged or cut short, or would inflate to more than `maxBytes` (Error::tooLarge), so a
// deflate bomb stops at the cap.
Result<std::string> inflateRaw(std::string_view compressed, size_t maxBytes);

// Deflates into raw deflate data: for tests, fuzz seeds and benchmarks that write HWP files.
std::string deflateRaw(std::string_view bytes);

}
