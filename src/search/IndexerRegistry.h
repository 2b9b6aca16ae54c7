#pragma once

#include "base/Result.h"
#include "search/FileIndex.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nearkit::search {

// The live indexers of an index, and the protocol by which a search asks them to catch up: a
// process that keeps a root fresh with watches records itself in the index, and keeps the record
// alive (at least every few seconds) in a file beside the index, so that the index itself stays
// unchanged while nothing else changes.
class IndexerRegistry {
public:
    explicit IndexerRegistry(FileIndex& index) : m_index(index) { }

    Status<> recordIndexer(int64_t pid, const std::string& root, bool watching);
    Status<> keepAlive(int64_t pid);
    Status<> forgetIndexer(int64_t pid);
    // The process id of a live indexer whose watches keep `scope` fresh, if there is one.
    std::optional<int64_t> liveIndexerCovering(const std::string& scope);

    // The roots that running processes record themselves as indexing, and whether each follows
    // changes with watches yet.
    struct IndexerRecord {
        int64_t pid = 0;
        std::string root;
        bool watching = false;
    };
    Result<std::vector<IndexerRecord>> runningIndexers();
    // The process that holds the indexer lock of the index at `indexPath`, as the kernel lists
    // it; nothing when none does or it cannot be told.
    static std::optional<int64_t> indexerLockHolder(const std::string& indexPath);

    // A request to the live indexers to apply every change made before it, stamped on the
    // catch-up clock.
    struct CatchUpRequest {
        int64_t asked = 0;
    };
    // Nothing when the request cannot be made.
    std::optional<CatchUpRequest> requestCatchUp();
    // Waits until indexer `pid` has answered `request`, at most `patience`. False when it did not
    // answer in time: the caller walks instead.
    bool awaitCatchUp(int64_t pid, CatchUpRequest request, std::chrono::milliseconds patience);
    bool waitForIndexer(int64_t pid, std::chrono::milliseconds patience)
    {
        auto request = requestCatchUp();
        return request && awaitCatchUp(pid, *request, patience);
    }
    // The indexer's side: every change whose event the kernel queued before `stamp` (on the
    // catch-up clock; now when nothing) is in the index.
    Status<> markCaughtUp(int64_t pid, std::optional<int64_t> stamp = std::nullopt);
    // Nanoseconds on CLOCK_MONOTONIC, which every process of the machine shares and no one sets.
    static int64_t catchUpClock();
    // The file whose lock the one indexer of the index holds; it lives beside the index.
    static std::string indexerLockPath(const std::string& indexPath);
    // The file whose touch asks the indexers to catch up; it lives beside the index.
    static std::string syncRequestPath(const std::string& indexPath);

private:
    FileIndex& m_index;
};

}
