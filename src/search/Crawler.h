#pragma once

#include "base/Result.h"
#include "base/Time.h"
#include "search/ContentReader.h"
#include "search/FileIndex.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace nearkit::search {

// Brings the index in line with the disk under a root: new and changed items (by modification
// time and size) are stored with their text, vanished ones removed. Hidden folders, the folder
// of the index itself and everything behind symbolic links are left out; a folder reached twice
// (bind mounts) is walked once. Memory stays bounded by the largest single folder.
class Crawler {
public:
    Crawler(FileIndex& index, ContentReader reader);

    enum class Outcome { Complete, Interrupted };
    // Walks `root` (its contents, not the root item itself) until done, `deadline` passes or
    // `stop` is requested; what was stored until then stays stored.
    Result<Outcome> walk(const std::string& root, const std::optional<Deadline>& deadline, std::stop_token stop);

    // Brings one path up to date after a change notice: stored, updated or removed. A folder
    // is stored without walking into it.
    Status<> refresh(const std::string& path);

    Status<> finishBatch()
    {
        m_batchChanges = 0;
        return m_index.commit();
    }

    // Called with each folder just before it is listed (the root included), so that a watch put
    // on it then misses no change that the listing does not see.
    void setFolderObserver(std::function<void(const std::string& folder)> observer) { m_folderObserver = std::move(observer); }

private:
    Status<> change(const auto& work);

    FileIndex& m_index;
    ContentReader m_reader;
    std::function<void(const std::string&)> m_folderObserver;
    std::string m_indexFolder;
    size_t m_batchChanges = 0;
    SteadyClock::time_point m_batchStart;
};

}
