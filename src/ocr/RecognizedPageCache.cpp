#include "ocr/RecognizedPageCache.h"

#include "base/Paths.h"
#include "ocr/EngineShelf.h"
#include "wrap/sqlite/Sqlite.h"

#include <atomic>

namespace nearkit::TextExtractor {

namespace {

constexpr int64_t kSchemaVersion = 1;

// `total` holds the bytes the kept pages count for, kept by triggers so that bounding the cache
// never sums the whole table. A page counts its path, its text and a row's overhead.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS pages(
    path BLOB NOT NULL,
    page INTEGER NOT NULL,
    device INTEGER NOT NULL,
    inode INTEGER NOT NULL,
    size INTEGER NOT NULL,
    modified INTEGER NOT NULL,
    changed INTEGER NOT NULL,
    settings TEXT NOT NULL,
    text TEXT NOT NULL,
    bytes INTEGER NOT NULL,
    used INTEGER NOT NULL,
    UNIQUE(path, page));
CREATE INDEX IF NOT EXISTS pages_by_use ON pages(used);
CREATE TABLE IF NOT EXISTS recognized_files(path BLOB PRIMARY KEY) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS total(bytes INTEGER NOT NULL);
INSERT INTO total SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM total);
CREATE TRIGGER IF NOT EXISTS pages_added AFTER INSERT ON pages BEGIN UPDATE total SET bytes = bytes + new.bytes; END;
CREATE TRIGGER IF NOT EXISTS pages_removed AFTER DELETE ON pages BEGIN UPDATE total SET bytes = bytes - old.bytes; END;
PRAGMA user_version = 1;
)sql";

constexpr int64_t kRowOverheadBytes = 100;
// Lookups wait this long at most for the rare lock a reader in WAL mode can meet (another
// connection recovering the log); writers wait longer, on their own thread.
constexpr auto kLookupPatience = std::chrono::milliseconds(200);
constexpr auto kWriterPatience = std::chrono::seconds(5);
// What the queue may hold while the disk is slow; beyond it pages are not kept.
constexpr size_t kMaxQueuedBytes = size_t(64) << 20;

int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(WallClock::now().time_since_epoch()).count();
}

// Binds the version of a file from parameter `first` on: device, inode, size, modified, changed, settings.
void bindVersion(sqlite::Statement& statement, int first, const FileIdentity& identity, const std::string& settings)
{
    statement.bind(first, static_cast<int64_t>(identity.device))
        .bind(first + 1, static_cast<int64_t>(identity.inode))
        .bind(first + 2, identity.size)
        .bind(first + 3, identity.modifiedNanoseconds)
        .bind(first + 4, identity.changedNanoseconds)
        .bind(first + 5, settings);
}

constexpr const char* kVersionMatches = "device = ?3 AND inode = ?4 AND size = ?5 AND modified = ?6 AND changed = ?7 AND settings = ?8";

}

std::string RecognizedPageCache::standardPath()
{
    return cacheHome() + "/nearkit/pages.sqlite3";
}

RecognizedPageCache::RecognizedPageCache(std::string path, int64_t maxBytes)
    : m_path(std::move(path))
    , m_maxBytes(maxBytes)
    , m_settings(recognitionSettingsVersion())
    , m_writer([this](std::stop_token stop) { writeQueued(std::move(stop)); })
{
}

RecognizedPageCache::~RecognizedPageCache()
{
    flush();
    m_writer.request_stop();
    m_writer.join();
}

namespace {
std::atomic<RecognizedPageCache*> g_shared { nullptr };
}

void RecognizedPageCache::startShared()
{
    static std::once_flag once;
    // Never destroyed: calls still recognising when the process ends may still store pages.
    std::call_once(once, [] { g_shared = new RecognizedPageCache(standardPath()); });
}

RecognizedPageCache* RecognizedPageCache::shared()
{
    return g_shared.load();
}

nearkit::Result<sqlite::Database> RecognizedPageCache::connect()
{
    auto open = [&]() -> Result<sqlite::Database> {
        if (!makePrivateFolder(parentFolder(m_path)))
            return fail(Error { "cannot make the folder of " + m_path });
        auto database = TRY(sqlite::Database::open(m_path, sqlite::OpenMode::ReadWriteCreate, kWriterPatience));
        TRY(database.executePatiently("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", kWriterPatience));
        if (TRY(database.integer("PRAGMA user_version")) != kSchemaVersion) {
            auto transaction = TRY(sqlite::Transaction::beginImmediate(database));
            TRY(database.execute(kSchema));
            TRY(transaction.commit());
        }
        return database;
    };
    auto opened = open();
    if (!opened && sqlite::isCorrupt(opened.error()) && sqlite::setAsideDamaged(m_path))
        opened = open();
    return opened;
}

std::unique_ptr<sqlite::Database> RecognizedPageCache::lendConnection()
{
    {
        std::lock_guard lock(m_idleMutex);
        if (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            return connection;
        }
    }
    auto opened = connect();
    if (!opened) {
        heal(opened.error());
        return nullptr;
    }
    auto connection = std::make_unique<sqlite::Database>(std::move(opened).value());
    connection->setBusyTimeout(kLookupPatience);
    return connection;
}

void RecognizedPageCache::giveBack(std::unique_ptr<sqlite::Database> connection)
{
    std::lock_guard lock(m_idleMutex);
    m_idle.push_back(std::move(connection));
}

int64_t RecognizedPageCache::generation()
{
    std::lock_guard lock(m_idleMutex);
    return m_generation;
}

void RecognizedPageCache::heal(const Error& cause)
{
    if (!sqlite::isCorrupt(cause))
        return;
    std::vector<std::unique_ptr<sqlite::Database>> closed;
    {
        std::lock_guard lock(m_idleMutex);
        closed.swap(m_idle);
        ++m_generation;
    }
    (void)sqlite::setAsideDamaged(m_path);
}

std::optional<std::string> RecognizedPageCache::find(const std::string& path, const FileIdentity& identity, int64_t page)
{
    int64_t connected = generation();
    auto connection = lendConnection();
    if (!connection)
        return std::nullopt;
    auto lookUp = [&]() -> Result<std::optional<std::string>> {
        auto statement = TRY(connection->prepare(std::string("SELECT text FROM pages WHERE path = ?1 AND page = ?2 AND ") + kVersionMatches));
        statement.bindBlob(1, path).bind(2, page);
        bindVersion(statement, 3, identity, m_settings);
        if (!TRY(statement.step()))
            return std::optional<std::string>();
        return std::optional<std::string>(statement.text(0));
    };
    auto found = lookUp();
    if (!found) {
        heal(found.error());
        return std::nullopt;
    }
    {
        std::lock_guard lock(m_idleMutex);
        if (connected == m_generation)
            m_idle.push_back(std::move(connection));
    }
    if (*found) {
        // Used again: kept longer. Written with the next batch, never on the answer's path.
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(Write { path, identity, page, std::nullopt, nowNanoseconds() });
        ++m_queuedCount;
        m_changed.notify_all();
    }
    return std::move(*found);
}

void RecognizedPageCache::store(std::string path, const FileIdentity& identity, int64_t page, std::string text)
{
    std::lock_guard lock(m_queueMutex);
    if (m_queuedBytes + text.size() > kMaxQueuedBytes)
        return;
    m_queuedBytes += text.size();
    m_queue.push_back(Write { std::move(path), identity, page, std::move(text), nowNanoseconds() });
    ++m_queuedCount;
    m_changed.notify_all();
}

bool RecognizedPageCache::flush(SteadyClock::time_point deadline)
{
    std::unique_lock lock(m_queueMutex);
    uint64_t target = m_queuedCount;
    return m_changed.wait_until(lock, deadline, [&] { return m_finishedCount >= target; });
}

std::vector<std::string> RecognizedPageCache::takeRecognizedFiles()
{
    // A search that follows a recognition at once must find what it recognised.
    (void)flush(SteadyClock::now() + kWriterPatience);
    auto connection = lendConnection();
    if (!connection)
        return {};
    auto take = [&]() -> Result<std::vector<std::string>> {
        auto transaction = TRY(sqlite::Transaction::beginImmediate(*connection));
        std::vector<std::string> paths;
        auto statement = TRY(connection->prepare("DELETE FROM recognized_files RETURNING path"));
        while (TRY(statement.step()))
            paths.push_back(statement.blob(0));
        TRY(transaction.commit());
        return paths;
    };
    auto taken = take();
    if (!taken) {
        heal(taken.error());
        return {};
    }
    giveBack(std::move(connection));
    return std::move(taken).value();
}

nearkit::Status<> RecognizedPageCache::writeBatch(sqlite::Database& database, const std::deque<Write>& batch)
{
    auto transaction = TRY(sqlite::Transaction::beginImmediate(database));
    auto otherVersions = TRY(database.prepare(std::string("DELETE FROM pages WHERE path = ?1 AND NOT (") + kVersionMatches + ")"));
    auto samePage = TRY(database.prepare("DELETE FROM pages WHERE path = ?1 AND page = ?2"));
    auto insert = TRY(database.prepare("INSERT INTO pages(path, page, device, inode, size, modified, changed, settings, text, bytes, used) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
    auto recognized = TRY(database.prepare("INSERT OR IGNORE INTO recognized_files(path) VALUES (?1)"));
    auto touch = TRY(database.prepare(std::string("UPDATE pages SET used = max(used, ?9) WHERE path = ?1 AND page = ?2 AND ") + kVersionMatches));
    for (const Write& write : batch) {
        if (!write.text) {
            touch.reset();
            touch.bindBlob(1, write.path).bind(2, write.page).bind(9, write.used);
            bindVersion(touch, 3, write.identity, m_settings);
            TRY(touch.run());
            continue;
        }
        otherVersions.reset();
        otherVersions.bindBlob(1, write.path);
        bindVersion(otherVersions, 3, write.identity, m_settings);
        TRY(otherVersions.run());
        samePage.reset();
        TRY(samePage.bindBlob(1, write.path).bind(2, write.page).run());
        insert.reset();
        insert.bindBlob(1, write.path).bind(2, write.page);
        bindVersion(insert, 3, write.identity, m_settings);
        insert.bind(9, *write.text).bind(10, static_cast<int64_t>(write.path.size() + write.text->size()) + kRowOverheadBytes).bind(11, write.used);
        TRY(insert.run());
        recognized.reset();
        TRY(recognized.bindBlob(1, write.path).run());
    }
    // The least recently used pages go until the rest fits.
    int64_t excess = TRY(database.integer("SELECT bytes FROM total")) - m_maxBytes;
    if (excess > 0) {
        std::vector<int64_t> evicted;
        auto oldest = TRY(database.prepare("SELECT rowid, bytes FROM pages ORDER BY used"));
        while (excess > 0 && TRY(oldest.step())) {
            evicted.push_back(oldest.integer(0));
            excess -= oldest.integer(1);
        }
        oldest.reset();
        auto evict = TRY(database.prepare("DELETE FROM pages WHERE rowid = ?1"));
        for (int64_t row : evicted) {
            evict.reset();
            TRY(evict.bind(1, row).run());
        }
    }
    return transaction.commit();
}

void RecognizedPageCache::writeQueued(std::stop_token stop)
{
    std::optional<sqlite::Database> database;
    int64_t connected = 0;
    std::unique_lock lock(m_queueMutex);
    while (true) {
        m_changed.wait(lock, stop, [&] { return !m_queue.empty(); });
        if (m_queue.empty())
            return;   // stopped with nothing left to write
        std::deque<Write> batch;
        batch.swap(m_queue);
        m_queuedBytes = 0;
        lock.unlock();

        // Another connection found the file damaged and set it aside: this one still writes there.
        if (database && connected != generation())
            database.reset();
        if (!database) {
            connected = generation();
            auto opened = connect();
            if (opened)
                database.emplace(std::move(opened).value());
            else
                heal(opened.error());
        }
        if (database) {
            // A batch that cannot be written (a full disk, a damaged file) is dropped: the pages
            // are recognised again when next asked for. The next batch starts on a new connection.
            if (auto written = writeBatch(*database, batch); !written) {
                database.reset();
                heal(written.error());
            }
        }

        lock.lock();
        m_finishedCount += batch.size();
        m_changed.notify_all();
    }
}

}
