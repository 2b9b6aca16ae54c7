#pragma once

#include "base/WorkerPool.h"
#include "search/FileIndex.h"

#include <atomic>
#include <optional>
#include <string>

namespace nearkit::search {

// Copies the bulk of the index's log into the index file on a thread of its own, so that a writer
// goes on writing instead of waiting for the disk: a copy syncs the log and the file. Takes the
// copying over from the writer's connection for its own lifetime. The writer still copies the few
// pages written during a copy, and everything when the log grows far past the copies (a reader
// holding old pages, a slow disk), so that the log stays bounded.
class LogCopier {
public:
    explicit LogCopier(FileIndex& writer);
    ~LogCopier();   // waits for a copy under way, and gives the copying back to the writer

    LogCopier(const LogCopier&) = delete;
    LogCopier& operator=(const LogCopier&) = delete;

private:
    void copy();   // on the copying thread

    FileIndex& m_writer;
    std::optional<sqlite::Database> m_connection;   // the copying thread's own
    std::atomic<bool> m_asked { false };            // a copy is under way or waits for the thread
    std::atomic<bool> m_copied { false };           // a copy ended since the writer last copied
    WorkerPool m_thread { 1 };                      // last: joined before the rest goes
};

}
