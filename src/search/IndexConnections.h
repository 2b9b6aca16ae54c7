#pragma once

#include "base/Result.h"
#include "search/FileIndex.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace nearkit::search {

// A connection to the index lent for one search and then returned, so that the next search
// finds its page cache warm. There are as many as searches ever ran at once in the process,
// and none survive the index file being replaced.
class IndexLease {
public:
    IndexLease(IndexLease&&) noexcept = default;
    IndexLease& operator=(IndexLease&&) = delete;
    ~IndexLease();
    FileIndex& operator*() { return *m_index; }
    FileIndex* operator->() { return m_index.get(); }
    // After a failure that a fresh connection may not repeat: closed rather than returned.
    void discard() { m_index.reset(); }

    // The device and inode of an index file.
    using FileIdentity = std::pair<uint64_t, uint64_t>;

private:
    friend Result<IndexLease> lendIndex(const std::string& path);
    IndexLease(std::unique_ptr<FileIndex> index, std::string path, std::optional<FileIdentity> identity)
        : m_index(std::move(index))
        , m_path(std::move(path))
        , m_identity(identity)
    {
    }
    std::unique_ptr<FileIndex> m_index;
    std::string m_path;
    std::optional<FileIdentity> m_identity;   // of the file this connection has open
};

// An idle connection to the index at `path`, or a new one.
Result<IndexLease> lendIndex(const std::string& path);

}
