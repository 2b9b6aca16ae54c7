#include "search/BackgroundIndexer.h"

#include "base/FileDescriptor.h"
#include "base/Paths.h"
#include "search/Crawler.h"
#include "search/FileIndex.h"
#include "search/IndexerRegistry.h"
#include "search/WalkProgress.h"
#include "search/Watches.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nearkit::search {

namespace {

bool isHiddenName(const std::string& path)
{
    return lastPathComponent(path).starts_with('.');
}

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
Result<std::optional<FileDescriptor>> takeIndexerLock(
    const std::string& indexPath, int wake, const std::stop_token& stop, const BackgroundIndexer::Settings& settings)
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

BackgroundIndexer::~BackgroundIndexer()
{
    stop();
}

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

// One hold of the indexer lock over an open index: the steps of run(), sharing its state.
class BackgroundIndexer::Session {
public:
    Session(BackgroundIndexer& owner, FileIndex& index, std::stop_token stop, int wake)
        : m_owner(owner)
        , m_settings(owner.m_settings)
        , m_index(index)
        , m_indexers(index)
        , m_stop(std::move(stop))
        , m_wake(wake)
        , m_crawler(index, m_settings.reader, m_settings.reading)
    {
        m_watches.addSyncWatch(parentFolder(m_settings.indexPath));
        m_crawler.setFolderObserver([this](const std::string& folder) { m_watches.add(folder); });
    }

    // Walks every root once and claims the watching of them when the walk was whole; tells the
    // observer how the walk ended unless it was stopped.
    void firstWalk()
    {
        record(false);
        WalkOutcome walk = walkAll();
        m_owner.m_walkedOnce = true;
        claimWatching(walk.whole);
        if (!m_stop.stop_requested() && m_settings.observer.firstWalkEnded)
            m_settings.observer.firstWalkEnded(walk.status);
    }

    // Follows changes with the watches (or walks again while they do not cover the roots), and
    // keeps the registry's record alive, until stopped.
    void followChanges()
    {
        auto nextHeartbeat = SteadyClock::now() + m_settings.heartbeatInterval;
        auto nextWalk = SteadyClock::now() + m_settings.rewalkInterval;
        while (!m_stop.stop_requested()) {
            bool watching = m_owner.m_watching;
            auto wakeAt = std::min(nextHeartbeat, watching ? SteadyClock::time_point::max() : nextWalk);
            auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - SteadyClock::now()).count();
            pollfd waits[2] = { { m_wake, POLLIN, 0 }, { m_watches.descriptor(), POLLIN, 0 } };
            ::poll(waits, watching ? 2 : 1, static_cast<int>(std::clamp<int64_t>(timeout, 0, 60000)));
            if (m_stop.stop_requested())
                break;
            if (watching && (waits[1].revents & POLLIN))
                applyChanges();
            if (!m_owner.m_watching && SteadyClock::now() >= nextWalk) {
                // A whole walk after a failed one hands the roots back to the watches it kept.
                claimWatching(walkAll().whole);
                nextWalk = SteadyClock::now() + m_settings.rewalkInterval;
            }
            if (SteadyClock::now() >= nextHeartbeat) {
                (void)m_indexers.keepAlive(m_pid);
                nextHeartbeat = SteadyClock::now() + m_settings.heartbeatInterval;
            }
        }
        (void)m_indexers.forgetIndexer(m_pid);
    }

private:
    // `whole` when each root was walked to its end: a walk that failed (a full disk, an index kept
    // busy past the lock's patience) or was stopped left out what it did not reach.
    struct WalkOutcome {
        Status<> status = Ok {};
        bool whole = true;
    };

    void record(bool watching)
    {
        for (const auto& root : m_settings.roots)
            (void)m_indexers.recordIndexer(m_pid, root, watching);
    }

    WalkOutcome walkAll()
    {
        WalkOutcome outcome;
        for (const auto& root : m_settings.roots) {
            if (m_stop.stop_requested()) {
                outcome.whole = false;
                break;
            }
            observeProgress(root);
            auto walked = m_crawler.walk(root, std::nullopt, m_stop);
            outcome.whole = walked && *walked == Crawler::Outcome::Complete && outcome.whole;
            if (!walked && outcome.status)
                outcome.status = fail(std::move(walked).error());
        }
        m_crawler.setProgressObserver({});
        withdrawWalkProgress(m_settings.indexPath, m_pid);
        return outcome;
    }

    // Hands the walk of `root` to the observer and, for other processes, to the progress file.
    void observeProgress(const std::string& root)
    {
        size_t known = static_cast<size_t>(m_index.countFolders(root).valueOr(0)) + 1;
        // Kept for other processes at the first folder and then once a second at most: a file
        // replaced per folder would cost a walk of many small folders much of its time.
        std::optional<SteadyClock::time_point> published;
        m_crawler.setProgressObserver([this, root, known, published](const Crawler::Progress& progress) mutable {
            auto now = SteadyClock::now();
            if (!published || now - *published >= std::chrono::seconds(1)) {
                published = now;
                (void)publishWalkProgress(m_settings.indexPath, m_pid, { root, progress.filesRead, progress.listed, progress.pending, known });
            }
            if (m_settings.observer.progress)
                m_settings.observer.progress(root, progress, known);
        });
    }

    // Only an index that holds everything under the roots may be kept fresh by the watches alone;
    // otherwise searches walk their scopes themselves, and say when they could not finish. Recorded
    // before it is reported, so that whoever sees isWatching() also finds the record.
    void claimWatching(bool whole)
    {
        bool watching = whole && m_watches.usable() && !m_stop.stop_requested();
        record(watching);
        m_owner.m_watching = watching;
        if (!m_watches.usable())
            m_crawler.setFolderObserver({});
    }

    // Applies what the watches report. Only an index that holds every change read counts as
    // caught up; otherwise the searches that asked walk their scopes themselves.
    void applyChanges()
    {
        auto drained = m_watches.drain();
        bool applied = true;
        for (const auto& path : drained.changed) {
            if (isHiddenName(path) && fileKind(path) == FileKind::Folder)
                continue;
            applied = m_crawler.refresh(path).hasValue() && applied;
            // A folder that appeared (made or moved in) is walked, which also watches it.
            if (fileKind(path) == FileKind::Folder && !isHiddenName(path))
                applied = m_crawler.walk(path, std::nullopt, m_stop).hasValue() && applied;
        }
        applied = m_crawler.finishBatch().hasValue() && applied;
        if (drained.overflowed && !walkAll().whole)
            claimWatching(false);
        if (drained.syncRequested && applied && !drained.overflowed)
            (void)m_indexers.markCaughtUp(m_pid, drained.readAllBefore);
        if (!m_watches.usable())
            claimWatching(false);
    }

    BackgroundIndexer& m_owner;
    const Settings& m_settings;
    FileIndex& m_index;
    IndexerRegistry m_indexers;
    std::stop_token m_stop;
    int m_wake;
    const int64_t m_pid = static_cast<int64_t>(::getpid());
    Watches m_watches;
    Crawler m_crawler;
};

void BackgroundIndexer::run(std::stop_token stop)
{
    lowerPriority();
    FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    std::stop_callback onStop(stop, [&wake] {
        uint64_t one = 1;
        (void)!::write(wake.get(), &one, sizeof one);
    });

    auto failed = [this](const Error& error) {
        if (m_settings.observer.firstWalkEnded)
            m_settings.observer.firstWalkEnded(fail(error));
    };
    auto opened = FileIndex::open(m_settings.indexPath);
    if (!opened)
        return failed(opened.error());
    auto lock = takeIndexerLock(m_settings.indexPath, wake.get(), stop, m_settings);
    if (!lock)
        return failed(lock.error());
    if (!*lock)
        return;
    m_indexing = true;
    {
        Session session(*this, *opened, stop, wake.get());
        session.firstWalk();
        session.followChanges();
    }
    m_watching = false;
    m_indexing = false;
}

namespace {

// The indexers that searches started, by index path: a process normally has one.
struct StartedIndexers {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<BackgroundIndexer>> byIndex;
};

StartedIndexers& startedIndexers()
{
    // Never destroyed: a server ends without running destructors once its input ends, and an
    // indexer still walking must not outlive what it uses.
    static auto& started = *new StartedIndexers;
    return started;
}

}

void keepIndexingInBackground(const std::string& root)
{
    std::string indexPath = FileIndex::standardPath();
    auto& started = startedIndexers();
    std::lock_guard lock(started.mutex);
    if (started.byIndex.contains(indexPath))
        return;
    BackgroundIndexer::Settings settings;
    settings.roots.push_back(root);
    std::string home = homeFolder();
    if (root != home && isWithin(root, home))
        settings.roots.push_back(home);
    settings.indexPath = indexPath;
    auto& indexer = started.byIndex[indexPath] = std::make_unique<BackgroundIndexer>(std::move(settings));
    indexer->start();
}

void stopIndexingInBackground()
{
    std::map<std::string, std::unique_ptr<BackgroundIndexer>> stopping;
    {
        auto& started = startedIndexers();
        std::lock_guard lock(started.mutex);
        stopping.swap(started.byIndex);
    }
    // Each stops and joins as it goes, outside the lock, so that a search meanwhile never waits on a walk.
}

}
