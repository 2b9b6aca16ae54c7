#include "search/Crawler.h"

#include "base/CredentialFiles.h"
#include "base/Paths.h"
#include "search/ContentTypes.h"
#include "search/LogCopier.h"
#include "search/ReadAhead.h"
#include "search/TermCutter.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace nearkit::search {

namespace {

// Changes are written in transactions of at most this many changes, this much text or this long,
// so that other processes waiting to write never wait long; what awaits writing is bounded by
// the same counts.
constexpr size_t kBatchChanges = 256;
constexpr size_t kBatchTextBytes = 8 << 20;
constexpr auto kBatchTime = std::chrono::milliseconds(100);

std::string childPath(const std::string& folder, std::string_view name)
{
    return (folder == "/" ? std::string() : folder) + "/" + std::string(name);
}

int64_t nanoseconds(const struct timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool unchanged(const IndexedItem& stored, const struct stat& info)
{
    return stored.modifiedNanoseconds == nanoseconds(info.st_mtim) && stored.size == static_cast<int64_t>(info.st_size);
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

}

Crawler::Crawler(FileIndex& index, ContentReader reader, Reading reading)
    : m_index(index)
    , m_reader(std::move(reader))
    , m_indexFolder(parentFolder(index.path()))
{
    if (reading == Reading::OnSecondThread) {
        // Without a cutter of its own for the second thread, the walk reads on its own.
        if (auto cutter = TermCutter::open())
            m_readAhead = std::make_unique<ReadAhead>(m_reader, std::move(*cutter));
        m_logCopier = std::make_unique<LogCopier>(index);
    }
}

Crawler::~Crawler() = default;

Status<> Crawler::queue(Change change)
{
    m_queuedBytes += change.record && change.record->text ? change.record->text->size() : 0;
    m_queue.push_back(std::move(change));
    if (m_queue.size() >= kBatchChanges || m_queuedBytes >= kBatchTextBytes)
        return finishBatch();
    return Ok {};
}

// Checked while the write lock is held: another process may have walked the same folder since
// this change was read, and written what it found. A change the disk no longer bears out is
// left to that walk, never written over it (a file deleted just before a search would
// otherwise come back).
bool Crawler::stillTrue(const Change& change)
{
    struct stat info;
    bool exists = ::lstat((change.record ? change.record->path : change.removed).c_str(), &info) == 0;
    if (!change.record)
        return !exists || change.removal == Change::Removal::Always;
    if (!exists)
        return false;
    if (!S_ISREG(info.st_mode))
        return S_ISDIR(info.st_mode) == (change.record->type == kFolderType);
    return change.record->modifiedNanoseconds == nanoseconds(info.st_mtim) && change.record->size == static_cast<int64_t>(info.st_size);
}

Status<> Crawler::finishBatch()
{
    if (m_queue.empty())
        return Ok {};
    auto changes = std::exchange(m_queue, {});
    m_queuedBytes = 0;
    // A walk with a deadline waits for another writer only until then (and always a moment).
    m_index.setLockPatience(
        m_deadline ? std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline->at() - SteadyClock::now()) : FileIndex::kLockPatience);
    auto write = [&]() -> Status<> {
        for (size_t next = 0; next < changes.size();) {
            TRY(m_index.begin());
            auto started = SteadyClock::now();
            do {
                const auto& change = changes[next++];
                if (stillTrue(change))
                    TRY(change.record ? m_index.put(*change.record) : m_index.remove(change.removed));
            } while (next < changes.size() && SteadyClock::now() - started + m_index.pendingWriteEstimate() < kBatchTime);
            TRY(m_index.commit());
        }
        return Ok {};
    };
    auto written = write();
    if (!written)
        m_index.rollback();   // never left holding the write lock
    return written;
}

Status<> Crawler::queueRead(std::vector<ItemRecord> files)
{
    for (auto& file : files)
        TRY(queue(file.withheld ? Change { std::nullopt, std::move(file.path), Change::Removal::Always } : Change { std::move(file), {} }));
    return Ok {};
}

Status<> Crawler::read(ItemRecord file)
{
    ++m_progress.filesRead;
    if (m_readAhead)
        return queueRead(m_readAhead->add(std::move(file)));
    readInto(file, m_reader);
    return queueRead({ std::move(file) });
}

Status<> Crawler::refresh(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return queue({ std::nullopt, path });
    if (CredentialFiles::isRefused(path))
        return queue({ std::nullopt, path, Change::Removal::Always });
    ItemRecord record { path, nanoseconds(info.st_mtim), static_cast<int64_t>(info.st_size),
        S_ISDIR(info.st_mode) ? kFolderType : contentTypeOfFile(lastPathComponent(path)), std::nullopt };
    if (S_ISREG(info.st_mode))
        readInto(record, m_reader);
    return queueRead({ std::move(record) });
}

Result<Crawler::Outcome> Crawler::walk(const std::string& root, const std::optional<Deadline>& deadline, std::stop_token stop)
{
    m_deadline = deadline;
    m_progress = {};
    auto walked = walkFolders(root, deadline, stop);
    // What was read until the walk ended is written, whatever ended it; what was not read yet
    // is left to the next walk unless this one is complete.
    Status<> written = Ok {};
    if (m_readAhead) {
        bool complete = walked && *walked == Outcome::Complete;
        written = queueRead(m_readAhead->finish(complete ? ReadAhead::Unread::Read : ReadAhead::Unread::Drop));
    }
    if (written)
        written = finishBatch();
    m_deadline.reset();
    m_index.setLockPatience(FileIndex::kLockPatience);
    if (!walked)
        return walked;
    TRY(std::move(written));
    return walked;
}

Result<Crawler::Outcome> Crawler::walkFolders(const std::string& root, const std::optional<Deadline>& deadline, std::stop_token stop)
{
    auto interrupted = [&] { return stop.stop_requested() || (deadline && deadline->passed()); };
    struct stat rootInfo;
    if (::stat(root.c_str(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode)) {
        TRY(queue({ std::nullopt, root }));
        return Outcome::Complete;
    }

    // Credential stores are neither walked nor stored, and what an older index holds of them goes.
    // Only the root may be reached through links, so an item's path with links resolved is the
    // resolved root's followed by the rest of its own.
    std::string resolvedRoot = resolvedPath(root).value_or(root);
    auto inCredentialStore = [&](const std::string& path) {
        return CredentialFiles::inCredentialStore(path)
            || (resolvedRoot != root && CredentialFiles::inCredentialStore(withoutDotSegments(resolvedRoot + "/" + path.substr(root.size()))));
    };
    if (inCredentialStore(root)) {
        TRY(queue({ std::nullopt, root, Change::Removal::Always }));
        return Outcome::Complete;
    }

    std::set<std::pair<dev_t, ino_t>> visited { { rootInfo.st_dev, rootInfo.st_ino } };
    std::vector<std::string> pending { root };
    Outcome outcome = Outcome::Complete;
    while (!pending.empty()) {
        if (interrupted()) {
            outcome = Outcome::Interrupted;
            break;
        }
        std::string folder = std::move(pending.back());
        pending.pop_back();

        if (m_folderObserver)
            m_folderObserver(folder);
        int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder == root ? 0 : O_NOFOLLOW));
        std::unique_ptr<DIR, DirectoryCloser> directory(descriptor >= 0 ? ::fdopendir(descriptor) : nullptr);
        if (!directory) {
            if (descriptor >= 0)
                ::close(descriptor);
            continue;   // unreadable folders are skipped, and what was indexed inside stays
        }
        auto stored = TRY(m_index.children(folder));
        std::unordered_map<std::string, IndexedItem> vanished;
        for (auto& item : stored) {
            std::string name = lastPathComponent(item.path);
            vanished.emplace(std::move(name), std::move(item));
        }

        bool listedWhole = true;
        while (dirent* entry = ::readdir(directory.get())) {
            std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            if (interrupted()) {
                listedWhole = false;
                break;
            }
            struct stat info;
            if (::fstatat(::dirfd(directory.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;   // gone since it was listed: the next walk drops it
            bool isFolder = S_ISDIR(info.st_mode);
            if (!isFolder && !S_ISREG(info.st_mode))
                continue;
            std::string path = childPath(folder, name);
            if (isFolder && (name.front() == '.' || path == m_indexFolder))
                continue;
            auto known = vanished.find(std::string(name));
            if (inCredentialStore(path)) {
                if (known != vanished.end()) {
                    vanished.erase(known);
                    TRY(queue({ std::nullopt, path, Change::Removal::Always }));
                }
                continue;
            }
            bool fresh = known != vanished.end() && unchanged(known->second, info);
            if (known != vanished.end())
                vanished.erase(known);
            if (isFolder && visited.insert({ info.st_dev, info.st_ino }).second)
                pending.push_back(path);
            if (fresh)
                continue;
            ItemRecord record { path, nanoseconds(info.st_mtim), static_cast<int64_t>(info.st_size), isFolder ? kFolderType : contentTypeOfFile(name),
                std::nullopt };
            TRY(isFolder ? queue({ std::move(record), {} }) : read(std::move(record)));
        }
        if (!listedWhole) {
            pending.push_back(std::move(folder));
            outcome = Outcome::Interrupted;
            break;
        }
        for (const auto& entry : vanished)
            TRY(queue({ std::nullopt, entry.second.path }));
        ++m_progress.listed;
        if (m_progressObserver) {
            m_progress.pending = pending.size();
            m_progressObserver(m_progress);
        }
    }
    m_progress.pending = pending.size();
    return outcome;
}

}
