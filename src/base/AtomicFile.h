#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

namespace nearkit {

enum class IfExists { Replace, Keep };

// Writes `bytes` to `path` so that a reader sees the old file or the new one, never a part of
// either, and a failure (a full disk, a read-only folder) leaves the old file as it was: the bytes
// go to a temporary file in the same folder, are flushed to disk, and the temporary file then
// takes the path in one step, after which the folder is flushed too.
// - IfExists::Replace: whatever file is at `path` is replaced, and the new file keeps its
//   permission bits (configuration files may hold secrets). When `path` is a symbolic link the
//   link stays and the file it points to is replaced.
// - IfExists::Keep: fails when anything (a dangling link included) is at `path` already.
// A new file gets `newFilePermissions`, less the umask. The folder must exist.
Status<> writeFileAtomically(
    const std::string& path, std::string_view bytes, IfExists ifExists = IfExists::Replace, unsigned newFilePermissions = 0666);

}
