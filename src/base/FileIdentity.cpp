#include "base/FileIdentity.h"

#include <sys/stat.h>

namespace nearkit {

namespace {

int64_t nanoseconds(const struct timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}

FileIdentity FileIdentity::of(const struct stat& info)
{
    return FileIdentity { static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), static_cast<int64_t>(info.st_size),
        nanoseconds(info.st_mtim), nanoseconds(info.st_ctim) };
}

std::optional<FileIdentity> fileIdentity(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity::of(info);
}

}
