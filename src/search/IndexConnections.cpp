// Connections lent to searches, kept warm between them.
#include "search/IndexConnections.h"

#include <mutex>
#include <sys/stat.h>

namespace nearkit::search {

namespace {

using FileIdentity = IndexLease::FileIdentity;

std::optional<FileIdentity> identityOf(const std::string& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity { status.st_dev, status.st_ino };
}

// The idle connections of the process, all to one index file. A file's identity cannot pass to
// another file while a connection holds it open.
struct IdleConnections {
    std::mutex mutex;
    std::string path;
    std::optional<FileIdentity> identity;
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
    // Taken before the file is opened: were it replaced in between, the connection would only
    // be thought older than it is, and closed when returned.
    auto identity = identityOf(path);
    {
        std::lock_guard lock(idle.mutex);
        if (identity && idle.path == path && idle.identity == identity && !idle.connections.empty()) {
            IndexLease lease(std::move(idle.connections.back()), path, identity);
            idle.connections.pop_back();
            return lease;
        }
    }
    auto opened = TRY(FileIndex::open(path));
    return IndexLease(std::make_unique<FileIndex>(std::move(opened)), path, identity);
}

IndexLease::~IndexLease()
{
    if (!m_index)
        return;
    auto& idle = idleConnections();
    std::lock_guard lock(idle.mutex);
    if (!m_identity || identityOf(m_path) != m_identity)
        return;   // closed: another file has taken the index's place
    if (idle.path != m_path || idle.identity != m_identity) {
        idle.connections.clear();
        idle.path = m_path;
        idle.identity = m_identity;
    }
    idle.connections.push_back(std::move(m_index));
}

}
