#pragma once

#include "base/Result.h"

#include <cstddef>
#include <limits>
#include <string>

namespace nearkit {

// Reads a regular file whole into one buffer sized from the file, so a large file is held once.
// Anything else at the path (a FIFO, a device, a socket) fails at once instead of blocking, and so
// does a file that vanished since it was looked at or that is larger than `limit` bytes.
Result<std::string> readRegularFile(const std::string& path, size_t limit = std::numeric_limits<size_t>::max());

// Up to `count` bytes from the start of a regular file; fails like readRegularFile.
Result<std::string> readFileStart(const std::string& path, size_t count);

}
