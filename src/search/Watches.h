#pragma once

#include "base/FileDescriptor.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace nearkit::search {

// The indexer's inotify side: one watch per walked folder, the paths that events name, and a
// watch on the index's folder for the searches' requests to catch up.
class Watches {
public:
    Watches();

    // False once inotify cannot be had or the kernel's watch limit is met: from then on,
    // walking has to do.
    bool usable() const { return m_usable; }
    // Readable when events wait.
    int descriptor() const { return m_inotify.get(); }

    void add(const std::string& folder);
    // Watches the folder of the index for the searches' requests to catch up.
    void addSyncWatch(const std::string& indexFolder);

    // What one drain of the queue found.
    struct Drained {
        std::vector<std::string> changed;
        bool overflowed = false;
        bool syncRequested = false;   // a search asked to be told once everything before it is applied
        // On the catch-up clock, a time by which every event queued before it was read: taken
        // just before the read that found the queue empty. Not the time the changes are applied:
        // a search that asks after this read and before the answer must wait for the next one.
        int64_t readAllBefore = 0;
    };
    Drained drain();

private:
    FileDescriptor m_inotify;
    bool m_usable = false;
    int m_syncWatch = -1;
    std::string m_syncName;
    std::unordered_map<int, std::string> m_folders;
};

}
