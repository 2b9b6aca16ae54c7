#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace nearkit {

// What tells one version of a file from another without reading it: a file written since, or
// another file renamed over the path, differs in at least one field. The change time moves with
// every write, even one whose modification time was set back afterwards.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedNanoseconds = 0;

    static FileIdentity of(const struct stat& info);
    bool operator==(const FileIdentity&) const = default;
};

// The identity of what is at the path now (links followed); nothing when it cannot be stat'ed.
std::optional<FileIdentity> fileIdentity(const std::string& path);

}
