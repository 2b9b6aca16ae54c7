// `nearkit index`: the tray app's indexer, run in the foreground with its progress on the terminal.
#include "app/Commands.h"
#include "app/IndexProgress.h"

#include "base/Paths.h"
#include "base/Time.h"
#include "search/BackgroundIndexer.h"
#include "search/FileIndex.h"
#include "search/IndexerRegistry.h"

#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace nearkit::app {

namespace {

int failed(const std::string& sentence)
{
    std::fprintf(stderr, "%s\n", sentence.c_str());
    return 1;
}

// The folder to index, or the sentence that says why there is none.
Result<std::string, std::string> folderToIndex(const Invocation& invocation)
{
    if (invocation.operands.empty()) {
        std::string home = homeFolder();
        if (fileKind(home) != FileKind::Folder)
            return fail("Your home folder " + home + " does not exist, so there is nothing to index.");
        return home;
    }
    std::string folder = standardizedPath(invocation.operands.front());
    switch (fileKind(folder)) {
    case FileKind::Folder: return folder;
    case FileKind::Missing: return fail("Nothing to index: " + invocation.operands.front() + " does not exist.");
    default: return fail("Nothing to index: " + invocation.operands.front() + " is a file, not a folder.");
    }
}

// Shows the indexer's progress: on a terminal one line redrawn in place, elsewhere a line every
// few seconds. Called on the indexer's thread.
class ProgressDisplay {
public:
    explicit ProgressDisplay(bool terminal) : m_terminal(terminal) { }

    void show(IndexProgress progress)
    {
        auto now = SteadyClock::now();
        progress.elapsed = now - m_started;
        std::lock_guard lock(m_mutex);
        m_last = progress;
        if (now < m_nextDraw)
            return;
        m_nextDraw = now + (m_terminal ? std::chrono::milliseconds(100) : std::chrono::milliseconds(5000));
        if (m_terminal)
            std::printf("\r%s\x1b[K", progressLine(progress).c_str());
        else
            std::printf("%s\n", progressLine(progress).c_str());
        std::fflush(stdout);
        m_drawn = true;
    }

    // Ends the redrawn line, so that what follows starts on a line of its own.
    void finish()
    {
        std::lock_guard lock(m_mutex);
        if (m_terminal && m_drawn)
            std::printf("\r\x1b[K");
        m_drawn = false;
    }

    IndexProgress last()
    {
        std::lock_guard lock(m_mutex);
        IndexProgress progress = m_last;
        progress.elapsed = SteadyClock::now() - m_started;
        return progress;
    }

private:
    const bool m_terminal;
    const SteadyClock::time_point m_started = SteadyClock::now();
    std::mutex m_mutex;
    IndexProgress m_last;
    SteadyClock::time_point m_nextDraw = m_started;
    bool m_drawn = false;
};

// What the indexer's thread tells the command's: written there, read here once the event fd rings.
struct Events {
    std::mutex mutex;
    std::optional<Status<>> firstWalk;
    bool lockBusy = false;
    int ring = ::eventfd(0, EFD_CLOEXEC);

    void signal()
    {
        uint64_t one = 1;
        (void)!::write(ring, &one, sizeof one);
    }
};

int runIndex(const Invocation& invocation)
{
    auto folder = folderToIndex(invocation);
    if (!folder)
        return failed(folder.error());

    // Without --watch there is nothing to do where a running indexer's watches keep the folder fresh.
    std::string indexPath = search::FileIndex::standardPath();
    if (!invocation.watch) {
        if (auto index = search::FileIndex::open(indexPath)) {
            if (auto keeper = search::IndexerRegistry(*index).liveIndexerCovering(*folder)) {
                std::printf("The index of %s is complete: %s keeps it up to date.\n", folder->c_str(), processName(*keeper).c_str());
                return 0;
            }
        }
    }

    // Signals are taken as events by this thread alone; the indexer's threads, started below,
    // inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaddset(&stopSignals, signal);
    ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    int signals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);

    Events events;
    ProgressDisplay display(::isatty(STDOUT_FILENO) == 1);
    search::BackgroundIndexer::Settings settings;
    settings.roots = { *folder };
    settings.indexPath = indexPath;
    settings.reading = search::Crawler::Reading::OnSecondThread;
    settings.ifLocked
        = invocation.noWait ? search::BackgroundIndexer::Settings::IfLocked::GiveUp : search::BackgroundIndexer::Settings::IfLocked::Wait;
    bool noWait = invocation.noWait;
    settings.observer.lockBusy = [&events, noWait](std::optional<int64_t> holder) {
        std::string who = holder ? processName(*holder) : std::string("another process");
        if (noWait) {
            std::fprintf(stderr, "Nearkit's index is being built by %s, and --no-wait was given, so nothing was done.\n", who.c_str());
            std::lock_guard lock(events.mutex);
            events.lockBusy = true;
            events.signal();
            return;
        }
        std::printf("Nearkit's index is being built by %s; waiting until it stops (Ctrl+C ends the wait).\n", who.c_str());
        std::fflush(stdout);
    };
    settings.observer.progress = [&display](const std::string&, const search::Crawler::Progress& progress, size_t known) {
        display.show({ progress.filesRead, progress.listed, progress.pending, known, {} });
    };
    settings.observer.firstWalkEnded = [&events](const Status<>& outcome) {
        std::lock_guard lock(events.mutex);
        events.firstWalk = outcome;
        events.signal();
    };

    std::printf("Indexing %s\n", folder->c_str());
    std::fflush(stdout);
    search::BackgroundIndexer indexer(std::move(settings));
    indexer.start();
    bool walkReported = false;
    while (true) {
        pollfd waits[2] = { { signals, POLLIN, 0 }, { events.ring, POLLIN, 0 } };
        if (::poll(waits, 2, -1) < 0)
            continue;
        if (waits[0].revents & POLLIN) {
            indexer.stop();
            display.finish();
            std::lock_guard lock(events.mutex);
            if (invocation.watch && events.firstWalk && *events.firstWalk)
                return 0;   // the usual way a watch ends
            std::printf("Stopped; what was read so far stays in the index.\n");
            return 1;
        }
        uint64_t rings = 0;
        (void)!::read(events.ring, &rings, sizeof rings);
        std::lock_guard lock(events.mutex);
        if (events.lockBusy)
            return 1;
        if (!events.firstWalk || std::exchange(walkReported, true))
            continue;
        display.finish();
        if (!*events.firstWalk)
            return failed("The index of " + *folder + " could not be built: " + events.firstWalk->error().description + ".");
        IndexProgress done = display.last();
        std::printf("The index of %s is complete: %s folders, %s files read in %.1f s.\n", folder->c_str(), groupedNumber(done.foldersListed).c_str(),
            groupedNumber(done.filesRead).c_str(), done.elapsed.count());
        if (!invocation.watch)
            return 0;
        std::printf("Following changes in %s; stop with Ctrl+C.\n", folder->c_str());
        std::fflush(stdout);
    }
}

}

}

extern "C" __attribute__((visibility("default"))) int nearkit_run_index_command(const nearkit::app::Invocation* invocation)
{
    return nearkit::app::runIndex(*invocation);
}
