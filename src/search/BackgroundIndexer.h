#pragma once

#include "search/ContentReader.h"
#include "search/Crawler.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nearkit::search {

// Keeps the file index fresh: one thread at the lowest priority (nice 19, idle I/O class), with a
// second for reading files when the settings ask for it, walks the roots once, then follows
// changes through inotify watches on every folder it walked, and records in the index that it is
// live, so that searches ask it to catch up instead of walking what it covers. When the kernel's
// watch limit is reached it falls back to walking the roots every `rewalkInterval` (and stops
// claiming to cover them). One indexer per index at a time, whichever process runs it (the
// tray app, or a server whose search found its scope not completely indexed): it indexes only
// while it holds an advisory lock on a file beside the index, and waits for it otherwise. The
// kernel frees the lock of a process that dies.
class BackgroundIndexer {
public:
    struct Settings {
        std::vector<std::string> roots;   // empty: the home folder
        std::string indexPath;            // empty: the standard index
        ContentReader reader;             // empty: the standard readers
        // A server indexes on one thread, beside the work its user asked for; the tray app
        // reads on a second one, which makes a first index faster.
        Crawler::Reading reading = Crawler::Reading::OnWalkingThread;
        std::chrono::seconds rewalkInterval { 600 };
        std::chrono::seconds heartbeatInterval { 5 };

        // What an indexer someone watches (`nearkit index`) tells them, on its own thread; each
        // may be left empty.
        struct Observer {
            // Once, when another process holds the indexer lock: its id where it can be told.
            std::function<void(std::optional<int64_t> holder)> lockBusy;
            // After each folder listed in the first walk of `root`; `foldersKnown` is how many
            // folders the index knew below it when the walk began (the root included). Other
            // processes read it through readWalkProgress: written before the first call here,
            // then once a second, until the walk ends.
            std::function<void(const std::string& root, const Crawler::Progress&, size_t foldersKnown)> progress;
            // Once the first walk of every root has ended, with its first failure; also when the
            // index or its lock cannot be opened at all.
            std::function<void(const Status<>& outcome)> firstWalkEnded;
        };
        Observer observer;
        // Whether to wait for the lock while another process indexes, or end at once.
        enum class IfLocked { Wait, GiveUp };
        IfLocked ifLocked = IfLocked::Wait;
    };

    // The tray app's: the home folder into the standard index, reading on a second thread.
    BackgroundIndexer();
    explicit BackgroundIndexer(Settings settings);
    ~BackgroundIndexer();   // stops and joins
    BackgroundIndexer(const BackgroundIndexer&) = delete;
    BackgroundIndexer& operator=(const BackgroundIndexer&) = delete;

    // Starts the thread; does nothing when it runs already.
    void start();
    // Asks the thread to end, waits for it and withdraws the live record. Safe to call twice.
    void stop();

    // True once the first walk is done and every folder is watched.
    bool isWatching() const { return m_watching.load(); }
    // True after the first walk of all roots has finished (watched or not).
    bool hasWalkedOnce() const { return m_walkedOnce.load(); }
    // True while this indexer holds the index's indexer lock.
    bool isIndexing() const { return m_indexing.load(); }

private:
    class Session;   // one hold of the indexer lock: the first walk, then following changes
    void run(std::stop_token stop);

    Settings m_settings;
    std::atomic<bool> m_watching { false };
    std::atomic<bool> m_walkedOnce { false };
    std::atomic<bool> m_indexing { false };
    std::jthread m_thread;
};

// Starts, once per process and index, an indexer of `root` (and then of the home folder, when
// `root` lies inside it) that runs until the process ends or stopIndexingInBackground(). Later
// calls do nothing. Any thread.
void keepIndexingInBackground(const std::string& root);
// Stops and joins the indexers that searches started: a process that goes on to end normally
// (a test) runs its destructors with no walk under way.
void stopIndexingInBackground();

}
