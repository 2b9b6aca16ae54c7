// Connections lent to searches, kept warm between them.
#include "search/IndexConnections.h"

#include <mutex>
#include <vector>

namespace nearkit::search {

namespace {

// The idle connections of the process, all to one index path.
struct IdleConnections {
    std::mutex mutex;
    std::string path;
    std::vector<std::unique_ptr<FileIndex>> connections;
};

// Never destroyed: a worker may return its connection while the process exits.
IdleConnections& idleConnections()
{
    static auto* idle = new IdleConnections;
    return *idle;
}

}

Result<IndexLease> lendIndex(const std::string& path)
{
    auto& idle = idleConnections();
    {
        std::lock_guard lock(idle.mutex);
        while (idle.path == path && !idle.connections.empty()) {
            auto connection = std::move(idle.connections.back());
            idle.connections.pop_back();
            if (connection->isAtPath())
                return IndexLease(std::move(connection));
            // Closed: another file has taken the index's place.
        }
    }
    auto opened = TRY(FileIndex::open(path));
    return IndexLease(std::make_unique<FileIndex>(std::move(opened)));
}

IndexLease::~IndexLease()
{
    if (!m_index || !m_index->isAtPath())
        return;   // closed: another file has taken the index's place
    auto& idle = idleConnections();
    std::lock_guard lock(idle.mutex);
    if (idle.path != m_index->path()) {
        idle.connections.clear();
        idle.path = m_index->path();
    }
    idle.connections.push_back(std::move(m_index));
}

}
