#pragma once

#include "base/Result.h"

#include <cstddef>
#include <limits>
#include <string>

namespace nearkit {

enum class ReadFailure {
    Missing,      // nothing at the path
    Unreadable,   // not a regular file (a folder, a FIFO, a device), no access, a read error, too large
};

// Reads a regular file (links followed) whole into one buffer sized from the file, so a large
// file is held once. Anything else at the path fails at once instead of blocking, and so does a
// file larger than `limit` bytes.
Result<std::string, ReadFailure> readRegularFile(const std::string& path, size_t limit = std::numeric_limits<size_t>::max());

// Up to `count` bytes from the start of a regular file; fails like readRegularFile.
Result<std::string, ReadFailure> readFileStart(const std::string& path, size_t count);

// Reserves room for `bytes` more bytes in `buffer` and asks the kernel to back a large buffer with
// huge pages: a page fault per 4 KB made a 100 MB file spend more time faulting than decoding.
void reserveLargeBuffer(std::string& buffer, size_t bytes);

}
