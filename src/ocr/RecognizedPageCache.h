#pragma once

#include "base/FileIdentity.h"
#include "base/Result.h"
#include "base/Time.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace nearkit::sqlite {
class Database;
}

namespace nearkit::TextExtractor {

// The texts of recognised pages, kept across calls and processes so that a page is recognised
// once per version of its file: one SQLite database in WAL mode shared by every Nearkit process
// of the user. A text is found only for the file version (path, device, inode, size, modification
// and change times) and recognition settings it was made from; a changed file is recognised
// anew. Lookups never wait for a writer; writes wait for nobody either: they are queued to a
// thread of the cache's own and written after the answer. The texts kept are bounded (the least
// recently used pages go first), the file is the user's alone, and a damaged file is set aside
// and built anew, once per process. A cache that cannot be used (a full disk, a folder it cannot
// make) only misses: every caller can recognise the page instead.
class RecognizedPageCache {
public:
    static constexpr int64_t kMaxBytes = int64_t(512) << 20;

    // ${XDG_CACHE_HOME:-$HOME/.cache}/nearkit/pages.sqlite3
    static std::string standardPath();

    explicit RecognizedPageCache(std::string path, int64_t maxBytes = kMaxBytes);
    ~RecognizedPageCache();   // writes what is queued, then joins its thread
    RecognizedPageCache(const RecognizedPageCache&) = delete;
    RecognizedPageCache& operator=(const RecognizedPageCache&) = delete;

    // The cache of the process at the standard path, once started; nothing before. The programs
    // that recognise for the user (the server, the tray app) start it first thing; a test that
    // reads files in its own process keeps its recognitions to itself.
    static void startShared();
    static RecognizedPageCache* shared();

    const std::string& path() const { return m_path; }

    // The text kept for page `page` (1-based; an image is page 1) of the version `identity` of
    // the file at `path` (standardized), recognised with today's settings.
    std::optional<std::string> find(const std::string& path, const FileIdentity& identity, int64_t page);
    // Keeps the text of a page just recognised; it replaces texts of other versions of the file.
    void store(std::string path, const FileIdentity& identity, int64_t page, std::string text);
    // Waits until what was queued so far is written (or dropped when it could not be), at most
    // until `deadline`. False when the deadline came first.
    bool flush(SteadyClock::time_point deadline = SteadyClock::time_point::max());

    // The files with pages stored since the last call, by any process, each given to one caller:
    // the index re-reads them, since their words are new while their dates are not. What this
    // process queued is written first.
    std::vector<std::string> takeRecognizedFiles();

private:
    // A page to keep, or a page whose kept text was just used (no `text`), to be kept longer.
    struct Write {
        std::string path;
        FileIdentity identity;
        int64_t page = 0;
        std::optional<std::string> text;
        int64_t used = 0;   // nanoseconds since the Unix epoch
    };
    int64_t generation();
    nearkit::Result<sqlite::Database> connect();
    // A connection for a lookup: an idle one, or one opened now. Nothing when none can be opened.
    std::unique_ptr<sqlite::Database> lendConnection();
    void giveBack(std::unique_ptr<sqlite::Database> connection);
    // The file was found damaged: it is set aside once, and no connection to it is kept.
    void heal(const Error& cause);
    void writeQueued(std::stop_token stop);
    nearkit::Status<> writeBatch(sqlite::Database& database, const std::deque<Write>& batch);

    const std::string m_path;
    const int64_t m_maxBytes;
    const std::string m_settings;

    std::mutex m_idleMutex;
    std::vector<std::unique_ptr<sqlite::Database>> m_idle;
    int64_t m_generation = 0;   // raised when the file is set aside: older connections are closed

    std::mutex m_queueMutex;
    std::condition_variable_any m_changed;
    std::deque<Write> m_queue;
    size_t m_queuedBytes = 0;
    uint64_t m_queuedCount = 0;     // writes ever queued
    uint64_t m_finishedCount = 0;   // writes ever written or dropped
    std::jthread m_writer;
};

// One version of one file in a cache, as the reader of its pages carries it.
struct RecognizedPages {
    RecognizedPageCache& cache;
    std::string path;
    FileIdentity identity;

    std::optional<std::string> find(int64_t page) const { return cache.find(path, identity, page); }
    void store(int64_t page, std::string text) const { cache.store(path, identity, page, std::move(text)); }
};

}
