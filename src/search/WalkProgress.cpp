#include "search/WalkProgress.h"

#include "base/AtomicFile.h"
#include "base/FileContents.h"
#include "base/Paths.h"

#include <cstdio>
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

}

std::string walkProgressRecord(const WalkProgress& progress)
{
    char counts[128];
    std::snprintf(
        counts, sizeof counts, " %zu %zu %zu %zu\n", progress.filesRead, progress.foldersListed, progress.foldersPending, progress.foldersKnown);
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
    if (std::sscanf(counts.c_str(), " %zu %zu %zu %zu%n", &progress.filesRead, &progress.foldersListed, &progress.foldersPending,
            &progress.foldersKnown, &consumed)
            != 4
        || static_cast<size_t>(consumed) != counts.size())
        return std::nullopt;
    progress.root = record.substr(lineEnd + 1);
    if (progress.root.empty())
        return std::nullopt;
    return progress;
}

Status<> publishWalkProgress(const std::string& indexPath, int64_t pid, const WalkProgress& progress)
{
    return writeFileAtomically(recordPath(indexPath, pid), walkProgressRecord(progress), IfExists::Replace, 0600);
}

std::optional<WalkProgress> readWalkProgress(const std::string& indexPath, int64_t pid)
{
    auto record = readRegularFile(recordPath(indexPath, pid), kMaxRecordBytes);
    if (!record)
        return std::nullopt;
    return parseWalkProgressRecord(*record);
}

void withdrawWalkProgress(const std::string& indexPath, int64_t pid)
{
    ::unlink(recordPath(indexPath, pid).c_str());
}

}
