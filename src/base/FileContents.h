#pragma once

#include "base/Result.h"

#include <string>

namespace nearkit {

enum class ReadFailure { Missing, Unreadable };

// The whole content of the regular file at `path` (links followed). Anything else there
// (a folder, a pipe, a device) is Unreadable: opening never blocks and reading always ends.
Result<std::string, ReadFailure> readFileContents(const std::string& path);

}
