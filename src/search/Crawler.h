#pragma once

#include "base/Result.h"
#include "base/Time.h"
#include "search/ContentReader.h"
#include "search/FileIndex.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace nearkit::search {

class LogCopier;
class ReadAhead;

// Brings the index in line with the disk under a root: new and changed items (by modification
// time and size) are stored with their text, vanished ones removed. Hidden folders, the folder
// of the index it writes and everything behind symbolic links are left out; a folder reached
// twice (bind mounts) is walked once. Files are read while no transaction is open, and what was
// read is written in short transactions, so that other processes never wait on a slow file.
// Memory stays bounded by the largest single folder and the queue of what awaits writing.
class Crawler {
public:
    // Where a walk reads the files it stores: on its own thread, or on a second one (see
    // ReadAhead), which spares the one thread that may write a third of its work. With a second
    // thread, the log is also copied into the index file on a third, which waits for the disk
    // in the writer's place (see LogCopier).
    enum class Reading { OnWalkingThread, OnSecondThread };
    Crawler(FileIndex& index, ContentReader reader, Reading reading = Reading::OnWalkingThread);
    ~Crawler();

    enum class Outcome { Complete, Interrupted };
    // Walks `root` (its contents, not the root item itself) until done, `deadline` passes or
    // `stop` is requested; what was stored until then stays stored. With a deadline, waiting
    // for another process's write lock ends at it too, and fails as busy.
    Result<Outcome> walk(const std::string& root, const std::optional<Deadline>& deadline, std::stop_token stop);

    // Folders whose listing the last walk finished, and folders it had found but not listed
    // when it ended.
    struct Progress {
        size_t listed = 0;
        size_t pending = 0;
    };
    Progress progress() const { return m_progress; }

    // Brings one path up to date after a change notice: stored, updated or removed. A folder
    // is stored without walking into it. The change is written by finishBatch() at the latest.
    Status<> refresh(const std::string& path);

    // Writes every change still queued.
    Status<> finishBatch();

    // Called with each folder just before it is listed (the root included), so that a watch put
    // on it then misses no change that the listing does not see.
    void setFolderObserver(std::function<void(const std::string& folder)> observer) { m_folderObserver = std::move(observer); }

private:
    // One change awaiting its transaction: an item to store, or a path to remove with
    // everything below it.
    struct Change {
        std::optional<ItemRecord> record;
        std::string removed;
        // A file that holds credentials is removed although it exists.
        enum class Removal { IfGone, Always } removal = Removal::IfGone;
    };
    Status<> queue(Change change);
    Status<> queueRead(std::vector<ItemRecord> files);
    // Stores `file` with its text, read here or ahead on the second thread.
    Status<> read(ItemRecord file);
    static bool stillTrue(const Change& change);
    Result<Outcome> walkFolders(const std::string& root, const std::optional<Deadline>& deadline, std::stop_token stop);

    FileIndex& m_index;
    ContentReader m_reader;
    std::unique_ptr<ReadAhead> m_readAhead;   // with Reading::OnSecondThread
    std::unique_ptr<LogCopier> m_logCopier;   // likewise
    std::function<void(const std::string&)> m_folderObserver;
    std::string m_indexFolder;
    std::vector<Change> m_queue;
    size_t m_queuedBytes = 0;
    std::optional<Deadline> m_deadline;   // of the walk running, if it has one
    Progress m_progress;
};

}
