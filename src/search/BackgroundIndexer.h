#pragma once

#include "search/ContentReader.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace nearkit::search {

// Keeps the file index fresh for the menu-bar app: one low-priority thread walks the roots once,
// then follows changes through inotify watches on every folder it walked, and records in the
// index that it is live, so that server processes skip their own walk of what it covers. When
// the kernel's watch limit is reached it falls back to walking the roots every `rewalkInterval`
// (and stops claiming to cover them). Only one process per user should run it: the menu-bar app.
class BackgroundIndexer {
public:
    struct Settings {
        std::vector<std::string> roots;               // empty: the home folder
        std::string indexPath;                        // empty: the standard index
        ContentReader reader;                         // empty: the standard readers
        std::chrono::seconds rewalkInterval { 600 };
        std::chrono::seconds heartbeatInterval { 5 };
    };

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

private:
    void run(std::stop_token stop);

    Settings m_settings;
    std::atomic<bool> m_watching { false };
    std::atomic<bool> m_walkedOnce { false };
    std::jthread m_thread;
};

}
