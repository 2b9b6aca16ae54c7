#pragma once

#include "base/WorkerPool.h"
#include "search/ContentReader.h"
#include "search/FileIndex.h"
#include "search/TermCutter.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace nearkit::search {

// Reads files' text and cuts it into the index's terms on a thread of its own, so that the
// walking thread writes what was read before while the next files are read: a first index is
// bound by the one thread that may write, and reading takes a good part of its time. Files wait
// to be read in the order they were added; at most kMaxAhead files are ahead of the walking thread
// and about kMaxWaitingBytes of text waits to be taken. Used by one walking thread.
class ReadAhead {
public:
    ReadAhead(ContentReader reader, TermCutter cutter);
    ~ReadAhead();   // drops the files not yet read, and waits for the one being read

    // Queues `file` to be read, and gives what was read since the last call. Waits for something
    // to be read when too many files are ahead.
    std::vector<ItemRecord> add(ItemRecord file);

    enum class Unread { Read, Drop };
    // Waits until every file added is read, or dropped, and gives what was read.
    std::vector<ItemRecord> finish(Unread unread);

    static constexpr size_t kMaxAhead = 1024;
    static constexpr size_t kMaxWaitingBytes = 8 << 20;

private:
    void read(ItemRecord file);
    std::vector<ItemRecord> takeLocked();

    ContentReader m_reader;
    TermCutter m_cutter;   // used on the reading thread only
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ItemRecord> m_read;   // read and not yet taken
    size_t m_readBytes = 0;
    size_t m_added = 0;
    size_t m_finished = 0;   // read or dropped
    bool m_dropping = false;
    WorkerPool m_thread { 1 };   // last: joined before the rest goes
};

}
