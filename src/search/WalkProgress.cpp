#include "search/WalkProgress.h"

#include "base/Paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace nearkit::search {

namespace {

constexpr std::string_view kFormat = "nearkit-walk 1";
// A record is a line of counts and the root; a longer file is none of ours.
constexpr size_t kMaxRecordBytes = 64 * 1024;

std::string recordPath(const std::string& indexPath, int64_t pid)
{
    return parentFolder(indexPath) + "/walk-" + std::to_string(pid);
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}

std::string walkProgressRecord(const WalkProgress& progress)
{
    char counts[128];
    std::snprintf(counts, sizeof counts, " %zu %zu %zu %zu\n", progress.filesRead, progress.foldersListed,
                  progress.foldersPending, progress.foldersKnown);
    // The root last and whole: a path may hold any byte but NUL, line ends included.
    return std::string(kFormat) + counts + progress.root;
}

std::optional<WalkProgress> parseWalkProgressRecord(std::string_view record)
{
    size_t lineEnd = record.find('\n');
    if (!record.starts_with(kFormat) || lineEnd == std::string_view::npos)
        return std::nullopt;
    std::string counts(record.substr(kFormat.size(), lineEnd - kFormat.size()));
    WalkProgress progress;
    int consumed = 0;
    if (std::sscanf(counts.c_str(), " %zu %zu %zu %zu%n", &progress.filesRead, &progress.foldersListed,
                    &progress.foldersPending, &progress.foldersKnown, &consumed) != 4
        || static_cast<size_t>(consumed) != counts.size())
        return std::nullopt;
    progress.root = record.substr(lineEnd + 1);
    if (progress.root.empty())
        return std::nullopt;
    return progress;
}

Status<> publishWalkProgress(const std::string& indexPath, int64_t pid, const WalkProgress& progress)
{
    std::string path = recordPath(indexPath, pid);
    std::string written = path + ".new";
    int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(Error { "cannot record the walk's progress in " + parentFolder(indexPath) });
    bool whole = writeAll(fd, walkProgressRecord(progress));
    ::close(fd);
    if (!whole || ::rename(written.c_str(), path.c_str()) != 0) {
        ::unlink(written.c_str());
        return fail(Error { "cannot record the walk's progress in " + parentFolder(indexPath) });
    }
    return Ok {};
}

std::optional<WalkProgress> readWalkProgress(const std::string& indexPath, int64_t pid)
{
    int fd = ::open(recordPath(indexPath, pid).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::string record(kMaxRecordBytes + 1, '\0');
    ssize_t size = ::pread(fd, record.data(), record.size(), 0);
    ::close(fd);
    if (size <= 0 || static_cast<size_t>(size) > kMaxRecordBytes)
        return std::nullopt;
    record.resize(static_cast<size_t>(size));
    return parseWalkProgressRecord(record);
}

void withdrawWalkProgress(const std::string& indexPath, int64_t pid)
{
    ::unlink(recordPath(indexPath, pid).c_str());
}

}
