#include "search/BackgroundIndexer.h"

#include "base/FileDescriptor.h"
#include "base/Paths.h"
#include "search/Crawler.h"
#include "search/FileIndex.h"
#include "search/IndexerRegistry.h"
#include "search/Watches.h"
#include "search/WalkProgress.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace nearkit::search {

namespace {

bool isHiddenName(const std::string& path) { return lastPathComponent(path).starts_with('.'); }

// Indexing yields to everything the user does, the disk included. On Linux both settings apply
// to the calling thread alone.
void lowerPriority()
{
    ::setpriority(PRIO_PROCESS, 0, 19);
    constexpr int kWhoThread = 1;   // IOPRIO_WHO_PROCESS, which with id 0 means this thread
    constexpr int kIdleClass = 3;   // IOPRIO_CLASS_IDLE
    (void)::syscall(SYS_ioprio_set, kWhoThread, 0, kIdleClass << 13);
}

// Takes the index's indexer lock, waiting while another process holds it until `stop` (telling
// the observer once), or not at all with IfLocked::GiveUp. The descriptor holds the lock until it
// is closed; nothing when stopped or given up, and the cause when the lock cannot be had.
Result<std::optional<FileDescriptor>> takeIndexerLock(const std::string& indexPath, int wake, const std::stop_token& stop,
    const BackgroundIndexer::Settings& settings)
{
    std::string path = IndexerRegistry::indexerLockPath(indexPath);
    FileDescriptor lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0)
        return fail(Error::fromErrno(errno, path));
    bool told = false;
    while (!stop.stop_requested()) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0)
            return std::optional<FileDescriptor>(std::move(lock));
        if (errno != EWOULDBLOCK && errno != EINTR)
            return fail(Error::fromErrno(errno, path));
        if (errno == EWOULDBLOCK && !std::exchange(told, true) && settings.observer.lockBusy)
            settings.observer.lockBusy(IndexerRegistry::indexerLockHolder(indexPath));
        if (settings.ifLocked == BackgroundIndexer::Settings::IfLocked::GiveUp)
            break;
        pollfd waits { wake, POLLIN, 0 };
        ::poll(&waits, 1, 1000);
    }
    return std::optional<FileDescriptor>();
}

}

BackgroundIndexer::BackgroundIndexer(Settings settings) : m_settings(std::move(settings))
{
    if (m_settings.roots.empty())
        m_settings.roots.push_back(homeFolder());
    for (auto& root : m_settings.roots)
        root = standardizedPath(root);
    if (m_settings.indexPath.empty())
        m_settings.indexPath = FileIndex::standardPath();
    if (!m_settings.reader)
        m_settings.reader = standardContentReader();
}

BackgroundIndexer::BackgroundIndexer()
    : BackgroundIndexer([] {
        Settings settings;
        settings.reading = Crawler::Reading::OnSecondThread;
        return settings;
    }())
{
}

BackgroundIndexer::~BackgroundIndexer() { stop(); }

void BackgroundIndexer::start()
{
    if (m_thread.joinable())
        return;
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

void BackgroundIndexer::stop()
{
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    m_thread.join();
    m_thread = {};
}

void BackgroundIndexer::run(std::stop_token stop)
{
    lowerPriority();
    FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    std::stop_callback onStop(stop, [&wake] { uint64_t one = 1; (void)!::write(wake.get(), &one, sizeof one); });

    const auto& observer = m_settings.observer;
    auto ended = [&observer](const Status<>& outcome) {
        if (observer.firstWalkEnded)
            observer.firstWalkEnded(outcome);
    };
    auto opened = FileIndex::open(m_settings.indexPath);
    if (!opened)
        return ended(fail(opened.error()));
    auto lock = takeIndexerLock(m_settings.indexPath, wake.get(), stop, m_settings);
    if (!lock)
        return ended(fail(lock.error()));
    if (!*lock)
        return;
    m_indexing = true;
    FileIndex& index = *opened;
    IndexerRegistry indexers(index);
    const auto pid = static_cast<int64_t>(::getpid());
    auto record = [&](bool watching) {
        for (const auto& root : m_settings.roots)
            (void)indexers.recordIndexer(pid, root, watching);
    };

    Watches watches;
    watches.addSyncWatch(parentFolder(m_settings.indexPath));
    Crawler crawler(index, m_settings.reader, m_settings.reading);
    crawler.setFolderObserver([&watches](const std::string& folder) { watches.add(folder); });
    // Walks every root; `whole` when each was walked to its end: a walk that failed (a full disk,
    // an index kept busy past the lock's patience) or was stopped left out what it did not reach.
    struct WalkOutcome {
        Status<> status = Ok {};
        bool whole = true;
    };
    auto walkAll = [&] {
        WalkOutcome outcome;
        for (const auto& root : m_settings.roots) {
            if (stop.stop_requested()) {
                outcome.whole = false;
                break;
            }
            size_t known = static_cast<size_t>(index.countFolders(root).valueOr(0)) + 1;
            // Kept for other processes at the first folder and then once a second at most: a
            // file replaced per folder would cost a walk of many small folders much of its time.
            std::optional<SteadyClock::time_point> published;
            crawler.setProgressObserver([&, known](const Crawler::Progress& progress) {
                auto now = SteadyClock::now();
                if (!published || now - *published >= std::chrono::seconds(1)) {
                    published = now;
                    (void)publishWalkProgress(m_settings.indexPath, pid,
                                              { root, progress.filesRead, progress.listed, progress.pending, known });
                }
                if (observer.progress)
                    observer.progress(root, progress, known);
            });
            auto walked = crawler.walk(root, std::nullopt, stop);
            outcome.whole = walked && *walked == Crawler::Outcome::Complete && outcome.whole;
            if (!walked && outcome.status)
                outcome.status = fail(std::move(walked).error());
        }
        crawler.setProgressObserver({});
        withdrawWalkProgress(m_settings.indexPath, pid);
        return outcome;
    };
    // Only an index that holds everything under the roots may be kept fresh by the watches alone;
    // otherwise searches walk their scopes themselves, and say when they could not finish. Recorded
    // before it is reported, so that whoever sees isWatching() also finds the record.
    auto claimWatching = [&](bool whole) {
        bool watching = whole && watches.usable() && !stop.stop_requested();
        record(watching);
        m_watching = watching;
        if (!watches.usable())
            crawler.setFolderObserver({});
    };

    record(false);
    auto firstWalk = walkAll();
    m_walkedOnce = true;
    claimWatching(firstWalk.whole);
    if (!stop.stop_requested())
        ended(firstWalk.status);

    auto nextHeartbeat = SteadyClock::now() + m_settings.heartbeatInterval;
    auto nextWalk = SteadyClock::now() + m_settings.rewalkInterval;
    while (!stop.stop_requested()) {
        auto wakeAt = std::min(nextHeartbeat, m_watching ? SteadyClock::time_point::max() : nextWalk);
        auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - SteadyClock::now()).count();
        pollfd waits[2] = { { wake.get(), POLLIN, 0 }, { watches.descriptor(), POLLIN, 0 } };
        ::poll(waits, m_watching ? 2 : 1, static_cast<int>(std::clamp<int64_t>(timeout, 0, 60000)));
        if (stop.stop_requested())
            break;

        if (m_watching && (waits[1].revents & POLLIN)) {
            auto drained = watches.drain();
            // Only an index that holds every change read counts as caught up; otherwise the
            // searches that asked walk their scopes themselves.
            bool applied = true;
            for (const auto& path : drained.changed) {
                if (isHiddenName(path) && fileKind(path) == FileKind::Folder)
                    continue;
                applied = crawler.refresh(path).hasValue() && applied;
                // A folder that appeared (made or moved in) is walked, which also watches it.
                if (fileKind(path) == FileKind::Folder && !isHiddenName(path))
                    applied = crawler.walk(path, std::nullopt, stop).hasValue() && applied;
            }
            applied = crawler.finishBatch().hasValue() && applied;
            if (drained.overflowed && !walkAll().whole)
                claimWatching(false);
            if (drained.syncRequested && applied && !drained.overflowed)
                (void)indexers.markCaughtUp(pid, drained.readAllBefore);
            if (!watches.usable())
                claimWatching(false);
        }
        if (!m_watching && SteadyClock::now() >= nextWalk) {
            // A whole walk after a failed one hands the roots back to the watches it kept.
            claimWatching(walkAll().whole);
            nextWalk = SteadyClock::now() + m_settings.rewalkInterval;
        }
        if (SteadyClock::now() >= nextHeartbeat) {
            (void)indexers.keepAlive(pid);
            nextHeartbeat = SteadyClock::now() + m_settings.heartbeatInterval;
        }
    }
    (void)indexers.forgetIndexer(pid);
    m_watching = false;
    m_indexing = false;
}

void keepIndexingInBackground(const std::string& root)
{
    static std::mutex mutex;
    static std::set<std::string> started;   // index paths: a process normally has one
    std::string indexPath = FileIndex::standardPath();
    std::lock_guard lock(mutex);
    if (!started.insert(indexPath).second)
        return;
    BackgroundIndexer::Settings settings;
    settings.roots.push_back(root);
    std::string home = homeFolder();
    if (root != home && isWithin(root, home))
        settings.roots.push_back(home);
    settings.indexPath = indexPath;
    // Never destroyed: it ends with the process, which a server ends without running
    // destructors once its input ends.
    auto* indexer = new BackgroundIndexer(std::move(settings));
    indexer->start();
}

}
