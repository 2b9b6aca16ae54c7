#pragma once

#include "base/Result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nearkit::search {

// How far a walking indexer has come, kept where another process can read it (`nearkit status`):
// in a file of its own beside the index, not in the index, since a write to the index would make
// every reader drop its page cache, and older indexes keep their schema.
struct WalkProgress {
    std::string root;
    size_t filesRead = 0;
    size_t foldersListed = 0;
    size_t foldersPending = 0;
    size_t foldersKnown = 0;   // below the root in the index when the walk began, the root included

    friend bool operator==(const WalkProgress&, const WalkProgress&) = default;
};

// The record as stored, and read back; nothing for a record that is not one. Pure.
std::string walkProgressRecord(const WalkProgress& progress);
std::optional<WalkProgress> parseWalkProgressRecord(std::string_view record);

// Replaces the record of process `pid` in one step, so that a reader never sees half of one.
Status<> publishWalkProgress(const std::string& indexPath, int64_t pid, const WalkProgress& progress);
// The record of process `pid`, if it left one. Whether that process still runs is the caller's
// question (IndexerRegistry::runningIndexers).
std::optional<WalkProgress> readWalkProgress(const std::string& indexPath, int64_t pid);
// Takes the record away once the walk has ended.
void withdrawWalkProgress(const std::string& indexPath, int64_t pid);

}
