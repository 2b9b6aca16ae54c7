#include "search/Watches.h"

#include "base/Paths.h"
#include "search/IndexerRegistry.h"

#include <cerrno>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>

namespace nearkit::search {

namespace {

constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
    | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR | IN_EXCL_UNLINK;

}

Watches::Watches()
    : m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    , m_usable(m_inotify.get() >= 0)
    , m_syncName(lastPathComponent(IndexerRegistry::syncRequestPath("/index")))
{
}

void Watches::add(const std::string& folder)
{
    if (!m_usable)
        return;
    int watch = ::inotify_add_watch(m_inotify.get(), folder.c_str(), kWatchedEvents);
    if (watch < 0) {
        // ENOSPC: the kernel's watch limit. From here on, walking has to do.
        if (errno == ENOSPC || errno == ENOMEM)
            m_usable = false;
        return;
    }
    m_folders[watch] = folder;
}

void Watches::addSyncWatch(const std::string& indexFolder)
{
    if (m_usable)
        m_syncWatch = ::inotify_add_watch(m_inotify.get(), indexFolder.c_str(), IN_ATTRIB | IN_CREATE | IN_ONLYDIR);
}

Watches::Drained Watches::drain()
{
    Drained out;
    alignas(inotify_event) char buffer[64 * 1024];
    while (true) {
        out.readAllBefore = IndexerRegistry::catchUpClock();
        ssize_t got = ::read(m_inotify.get(), buffer, sizeof buffer);
        if (got <= 0)
            return out;
        for (char* at = buffer; at < buffer + got;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                out.overflowed = true;
                continue;
            }
            if (event->wd == m_syncWatch) {
                out.syncRequested = out.syncRequested || (event->len > 0 && std::string_view(event->name) == m_syncName);
                continue;
            }
            auto folder = m_folders.find(event->wd);
            if (folder == m_folders.end())
                continue;
            if (event->mask & IN_IGNORED) {
                m_folders.erase(folder);
                continue;
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF))
                out.changed.push_back(folder->second);
            else if (event->len > 0)
                out.changed.push_back((folder->second == "/" ? "" : folder->second) + "/" + event->name);
        }
    }
}

}
