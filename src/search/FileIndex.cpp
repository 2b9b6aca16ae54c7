#include "search/FileIndex.h"

#include "base/Paths.h"
#include "base/Text.h"
#include "base/Time.h"
#include "search/ContentTypes.h"
#include "wrap/icu/Folding.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ctime>
#include <mutex>
#include <thread>

namespace nearkit::search {

namespace {

constexpr int64_t kSchemaVersion = 3;
// A live indexer's record counts while its answer file was touched less than this long ago.
constexpr int64_t kIndexerHeartbeatSeconds = 30;
constexpr size_t kRememberedTermsCap = 200000;

// The newest-first index covers every column a search looks at, and the parent index every
// column a walk compares, so neither visits the table row by row.
// Terms are stored once per document, so the contents table holds each document's distinct
// terms rather than its text: FTS5 with detail=none needs nothing else, and the index stays
// smaller than the text it covers.
// A query word is looked for inside indexed terms and names, so both have trigram indexes: they
// find the few terms and names holding a word without reading them all. They take their texts
// from `terms` and `items` (external content), so they cost only their postings. The names'
// index keeps positions: a phrase of trigrams then finds exactly the names holding a text,
// without reading the names back to check them.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS items(
    id INTEGER PRIMARY KEY,
    path BLOB NOT NULL UNIQUE,
    parent BLOB NOT NULL,
    folded_name TEXT NOT NULL,
    modified INTEGER,
    size INTEGER NOT NULL,
    type TEXT NOT NULL);
DROP INDEX IF EXISTS items_by_parent;
CREATE INDEX items_by_parent ON items(parent, path, modified, size);
DROP INDEX IF EXISTS items_newest;
CREATE INDEX items_newest ON items(modified DESC, id, type, folded_name, path);
CREATE VIRTUAL TABLE IF NOT EXISTS contents USING fts5(terms, detail=none, tokenize='unicode61 remove_diacritics 2');
CREATE VIRTUAL TABLE IF NOT EXISTS contents_instance USING fts5vocab(contents, instance);
CREATE TABLE IF NOT EXISTS terms(id INTEGER PRIMARY KEY, term TEXT NOT NULL UNIQUE);
CREATE VIRTUAL TABLE IF NOT EXISTS term_grams USING fts5(term, content='terms', content_rowid='id', detail=none,
    tokenize='trigram case_sensitive 1');
CREATE VIRTUAL TABLE IF NOT EXISTS name_grams USING fts5(folded_name, content='items', content_rowid='id',
    tokenize='trigram case_sensitive 1');
CREATE TABLE IF NOT EXISTS conformance(ancestor TEXT NOT NULL, type TEXT NOT NULL, PRIMARY KEY(ancestor, type)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS indexers(pid INTEGER NOT NULL, root BLOB NOT NULL, heartbeat INTEGER NOT NULL, watching INTEGER NOT NULL,
    PRIMARY KEY(pid, root));
)sql";

// Setting WAL needs a moment alone with the file; another process may hold it just then.
Status<> enableWal(sqlite::Database& database, std::chrono::milliseconds patience)
{
    // A larger cache, as walks and searches touch rows all over the file, and no memory map:
    // a search on a fresh mapping pays a page fault for every page it touches, which made
    // searches several times slower than reading the pages into the cache.
    return database.executePatiently("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                                     "PRAGMA mmap_size=0; PRAGMA cache_size=-16384",
        patience);
}

Result<int64_t> schemaVersion(sqlite::Database& database)
{
    return database.integer("PRAGMA user_version");
}

// Version 2 kept the terms without row ids and had no trigram indexes; everything else carries over.
constexpr const char* kUpgradeFrom2Before = "ALTER TABLE terms RENAME TO terms_v2";
constexpr const char* kUpgradeFrom2After = "INSERT INTO terms(term) SELECT term FROM terms_v2; DROP TABLE terms_v2";
constexpr const char* kFillTrigrams = "INSERT INTO term_grams(term_grams) VALUES('rebuild'); "
                                      "INSERT INTO name_grams(name_grams) VALUES('rebuild')";

Status<> createSchema(sqlite::Database& database)
{
    auto transaction = sqlite::Transaction::beginImmediate(database);
    if (!transaction)
        return fail(std::move(transaction).error());
    auto version = schemaVersion(database);
    if (!version)
        return fail(std::move(version).error());
    if (*version == kSchemaVersion)
        return Ok {};
    for (const char* sql : { *version == 2 ? kUpgradeFrom2Before : "", kSchema, *version == 2 ? kUpgradeFrom2After : "", kFillTrigrams }) {
        if (auto done = database.execute(sql); !done)
            return done;
    }
    auto insert = database.prepare("INSERT OR IGNORE INTO conformance(type, ancestor) VALUES (?1, ?2)");
    if (!insert)
        return fail(std::move(insert).error());
    for (auto [type, ancestor] : conformancePairs()) {
        insert->reset();
        if (auto done = insert->bind(1, type).bind(2, ancestor).run(); !done)
            return done;
    }
    if (auto versioned = database.execute("PRAGMA user_version = 3"); !versioned)
        return versioned;
    return transaction->commit();
}

int64_t nowSeconds() { return static_cast<int64_t>(::time(nullptr)); }

// Makes the file when needed and sets its times to now.
bool touch(const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool touched = ::futimens(fd, nullptr) == 0;
    ::close(fd);
    return touched;
}

// An indexer answers a request to catch up in a file of its own beside the index, not in the
// index: a write to the index would make every reader drop its page cache.
std::string caughtUpPath(const std::string& indexPath, int64_t pid)
{
    return parentFolder(indexPath) + "/caught-up-" + std::to_string(pid);
}

// The stamp is written twice over, in place: a reader that meets a write halfway sees two
// stamps that differ and reads again.
std::string caughtUpRecord(int64_t stamp)
{
    char record[48];
    std::snprintf(record, sizeof record, "%019lld %019lld\n", static_cast<long long>(stamp), static_cast<long long>(stamp));
    return record;
}

std::optional<int64_t> caughtUpStamp(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    char record[48] {};
    ssize_t size = ::pread(fd, record, sizeof record - 1, 0);
    ::close(fd);
    long long first = 0, second = 0;
    if (size != 40 || std::sscanf(record, "%19lld %19lld", &first, &second) != 2 || first != second)
        return std::nullopt;
    return first;
}

}

std::pair<std::string, std::string> descendantBounds(const std::string& folder)
{
    // '0' follows '/' in byte order, so every "folder/…" lies between "folder/" and "folder0".
    std::string base = folder == "/" ? std::string() : folder;
    return { base + "/", base + "0" };
}

bool isWithin(const std::string& path, const std::string& folder)
{
    auto [lower, upper] = descendantBounds(folder);
    return path == folder || (path > lower && path < upper);
}

std::string FileIndex::standardPath()
{
    return cacheHome() + "/nearkit/index.sqlite3";
}

Result<FileIndex> FileIndex::open(const std::string& path, std::chrono::milliseconds busyTimeout)
{
    auto opened = openIntact(path, busyTimeout);
    if (!opened && sqlite::isCorrupt(opened.error()) && setAsideDamaged(path))
        return openIntact(path, busyTimeout);
    return opened;
}

Result<FileIndex> FileIndex::openIntact(const std::string& path, std::chrono::milliseconds busyTimeout)
{
    if (!makePrivateFolder(parentFolder(path)))
        return fail(Error { "cannot make the folder of " + path });
    auto database = TRY(sqlite::Database::open(path, sqlite::OpenMode::ReadWriteCreate, busyTimeout));
    TRY(enableWal(database, busyTimeout));
    if (TRY(schemaVersion(database)) != kSchemaVersion)
        TRY(createSchema(database));
    auto tokenizer = TRY(sqlite::TermTokenizer::open(database));
    return FileIndex(path, std::move(database), std::move(tokenizer));
}

bool FileIndex::setAsideDamaged(const std::string& path)
{
    // Once per index and process: an index that is damaged again right after being built anew
    // has a cause that building it again would not cure.
    static std::mutex mutex;
    static auto* setAside = new std::unordered_set<std::string>;
    {
        std::lock_guard lock(mutex);
        if (!setAside->insert(path).second)
            return false;
    }
    // The companions go first: a fresh index must not take up the damaged one's log. Connections
    // other processes still hold keep the moved files, and leave them once they fail.
    std::string aside = path + ".damaged";
    for (const char* suffix : { "-wal", "-shm", "" }) {
        if (::rename((path + suffix).c_str(), (aside + suffix).c_str()) != 0 && errno != ENOENT)
            return false;
    }
    return true;
}

namespace {

using FileIdentity = FileIndex::Lease::FileIdentity;

std::optional<FileIdentity> identityOf(const std::string& path)
{
    struct stat status {};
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

Result<FileIndex::Lease> FileIndex::lend(const std::string& path)
{
    auto& idle = idleConnections();
    // Taken before the file is opened: were it replaced in between, the connection would only
    // be thought older than it is, and closed when returned.
    auto identity = identityOf(path);
    {
        std::lock_guard lock(idle.mutex);
        if (identity && idle.path == path && idle.identity == identity && !idle.connections.empty()) {
            Lease lease(std::move(idle.connections.back()), path, identity);
            idle.connections.pop_back();
            return lease;
        }
    }
    auto opened = open(path);
    if (!opened)
        return fail(std::move(opened).error());
    return Lease(std::make_unique<FileIndex>(std::move(opened).value()), path, identity);
}

FileIndex::Lease::~Lease()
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

std::vector<std::string> FileIndex::terms(std::string_view text)
{
    std::vector<std::string> out;
    m_tokenizer.tokenize(text, [&](std::string_view term) { out.emplace_back(term); });
    return out;
}

Folding FileIndex::folding()
{
    return {
        [this](std::string_view text) { return terms(repairedUtf8(text)); },
        [](std::string_view name) { return icu::foldedForMatching(repairedUtf8(name)); },
    };
}

Result<std::vector<IndexedItem>> FileIndex::children(const std::string& folder)
{
    auto statement = m_database.prepare("SELECT path, modified, size FROM items WHERE parent = ?1");
    if (!statement)
        return fail(std::move(statement).error());
    statement->bindBlob(1, folder);
    std::vector<IndexedItem> items;
    while (true) {
        auto row = statement->step();
        if (!row)
            return fail(std::move(row).error());
        if (!*row)
            return items;
        IndexedItem item { statement->blob(0), std::nullopt, statement->integer(2) };
        if (statement->type(1) == sqlite::ValueType::Integer)
            item.modifiedNanoseconds = statement->integer(1);
        items.push_back(std::move(item));
    }
}

void FileIndex::rollback()
{
    if (m_batch) {
        m_batch.reset();   // rolled back, and the terms it wrote with it
        m_storedTerms.clear();
    }
}

Status<> FileIndex::begin()
{
    rollback();
    auto transaction = sqlite::Transaction::beginImmediate(m_database);
    if (!transaction)
        return fail(std::move(transaction).error());
    m_batch.emplace(std::move(transaction).value());
    return Ok {};
}

Status<> FileIndex::commit()
{
    if (!m_batch)
        return Ok {};
    auto committed = m_batch->commit();
    m_batch.reset();
    if (!committed)
        m_storedTerms.clear();   // they were rolled back with the batch
    return committed;
}

Result<int64_t> FileIndex::upsert(const ItemRecord& item)
{
    // An item keeps its id and name for as long as it exists, so only a new one adds its name's trigrams.
    auto update = m_database.prepare("UPDATE items SET modified = ?2, size = ?3, type = ?4 WHERE path = ?1 RETURNING id");
    if (!update)
        return fail(std::move(update).error());
    update->bindBlob(1, item.path).bind(3, item.size).bind(4, item.type);
    if (item.modifiedNanoseconds)
        update->bind(2, *item.modifiedNanoseconds);
    auto updated = update->step();
    if (!updated)
        return fail(std::move(updated).error());
    if (*updated)
        return update->integer(0);

    auto insert = m_database.prepare("INSERT INTO items(path, parent, folded_name, modified, size, type) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6) RETURNING id");
    if (!insert)
        return fail(std::move(insert).error());
    std::string foldedName = icu::foldedForMatching(repairedUtf8(lastPathComponent(item.path)));
    insert->bindBlob(1, item.path).bindBlob(2, parentFolder(item.path)).bind(3, foldedName);
    if (item.modifiedNanoseconds)
        insert->bind(4, *item.modifiedNanoseconds);
    insert->bind(5, item.size).bind(6, item.type);
    auto inserted = insert->step();
    if (!inserted)
        return fail(std::move(inserted).error());
    int64_t id = insert->integer(0);
    auto grams = m_database.prepare("INSERT INTO name_grams(rowid, folded_name) VALUES (?1, ?2)");
    if (!grams)
        return fail(std::move(grams).error());
    if (auto done = grams->bind(1, id).bind(2, foldedName).run(); !done)
        return fail(std::move(done).error());
    return id;
}

Status<> FileIndex::put(const ItemRecord& item)
{
    auto upserted = upsert(item);
    if (!upserted)
        return fail(std::move(upserted).error());
    int64_t id = *upserted;

    auto erase = m_database.prepare("DELETE FROM contents WHERE rowid = ?1");
    if (!erase || !erase->bind(1, id).run())
        return fail(Error { "cannot replace the contents of " + item.path });
    if (!item.text)
        return Ok {};

    std::vector<std::string> distinct;
    std::unordered_set<std::string_view> seen;
    auto all = terms(*item.text);
    for (const auto& term : all) {
        if (seen.insert(term).second)
            distinct.push_back(term);
    }
    std::string joined;
    for (const auto& term : distinct) {
        joined += term;
        joined += ' ';
    }
    auto insert = m_database.prepare("INSERT INTO contents(rowid, terms) VALUES (?1, ?2)");
    if (!insert || !insert->bind(1, id).bind(2, std::string_view(joined)).run())
        return fail(Error { "cannot store the contents of " + item.path });

    auto remember = m_database.prepare("INSERT INTO terms(term) VALUES (?1) ON CONFLICT(term) DO NOTHING RETURNING id");
    auto grams = m_database.prepare("INSERT INTO term_grams(rowid, term) VALUES (?1, ?2)");
    if (!remember || !grams)
        return fail(Error { "cannot store the terms of " + item.path });
    if (m_storedTerms.size() > kRememberedTermsCap)
        m_storedTerms.clear();
    for (const auto& term : distinct) {
        if (m_storedTerms.contains(term))
            continue;
        remember->reset();
        remember->bind(1, term);
        auto added = remember->step();
        if (!added)
            return fail(std::move(added).error());
        if (*added) {
            int64_t termId = remember->integer(0);
            remember->reset();   // the insert is complete only once its statement is
            grams->reset();
            if (auto done = grams->bind(1, termId).bind(2, term).run(); !done)
                return done;
        }
        m_storedTerms.insert(term);
    }
    return Ok {};
}

Status<> FileIndex::remove(const std::string& path)
{
    auto [lower, upper] = descendantBounds(path);
    for (const char* sql : {
             "DELETE FROM contents WHERE rowid IN (SELECT id FROM items WHERE path = ?1 OR (path > ?2 AND path < ?3))",
             // External content: the trigrams go by the very name they were made from.
             "INSERT INTO name_grams(name_grams, rowid, folded_name) "
             "SELECT 'delete', id, folded_name FROM items WHERE path = ?1 OR (path > ?2 AND path < ?3)",
             "DELETE FROM items WHERE path = ?1 OR (path > ?2 AND path < ?3)" }) {
        auto statement = m_database.prepare(sql);
        if (!statement)
            return fail(std::move(statement).error());
        if (auto done = statement->bindBlob(1, path).bindBlob(2, lower).bindBlob(3, upper).run(); !done)
            return done;
    }
    return Ok {};
}

Result<int64_t> FileIndex::countFolders(const std::string& scope)
{
    auto statement = TRY(m_database.prepare("SELECT count(*) FROM items WHERE path > ?1 AND path < ?2 AND type = ?3"));
    auto [lower, upper] = descendantBounds(scope);
    statement.bindBlob(1, lower).bindBlob(2, upper).bind(3, kFolderType);
    TRY(statement.step());
    return statement.integer(0);
}

Result<std::vector<IndexHit>> FileIndex::find(const SqlCondition& condition, const std::optional<std::string>& scope, int64_t limit)
{
    std::string sql = "SELECT path, modified FROM items WHERE (" + condition.sql + ")";
    if (scope)
        sql += " AND (path = ? OR (path > ? AND path < ?))";
    sql += " ORDER BY modified DESC, id LIMIT ?";
    auto statement = m_database.prepare(sql);
    if (!statement)
        return fail(std::move(statement).error());
    int index = 1;
    for (const auto& parameter : condition.parameters)
        statement->bind(index++, std::string_view(parameter));
    if (scope) {
        auto [lower, upper] = descendantBounds(*scope);
        statement->bindBlob(index, *scope).bindBlob(index + 1, lower).bindBlob(index + 2, upper);
        index += 3;
    }
    statement->bind(index, limit);
    std::vector<IndexHit> hits;
    while (true) {
        auto row = statement->step();
        if (!row)
            return fail(std::move(row).error());
        if (!*row)
            return hits;
        IndexHit hit { statement->blob(0), std::nullopt };
        if (statement->type(1) == sqlite::ValueType::Integer)
            hit.modifiedNanoseconds = statement->integer(1);
        hits.push_back(std::move(hit));
    }
}

Status<> FileIndex::recordIndexer(int64_t pid, const std::string& root, bool watching)
{
    auto statement = m_database.prepare(
        "INSERT INTO indexers(pid, root, heartbeat, watching) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT(pid, root) DO UPDATE SET heartbeat = excluded.heartbeat, watching = excluded.watching");
    if (!statement)
        return fail(std::move(statement).error());
    if (auto done = statement->bind(1, pid).bindBlob(2, root).bind(3, nowSeconds()).bind(4, int64_t(watching ? 1 : 0)).run(); !done)
        return done;
    return keepAlive(pid);
}

Status<> FileIndex::keepAlive(int64_t pid)
{
    if (!touch(caughtUpPath(m_path, pid)))
        return fail(Error { "cannot keep the indexer's record alive in " + parentFolder(m_path) });
    return Ok {};
}

Status<> FileIndex::forgetIndexer(int64_t pid)
{
    ::unlink(caughtUpPath(m_path, pid).c_str());
    auto statement = m_database.prepare("DELETE FROM indexers WHERE pid = ?1");
    if (!statement)
        return fail(std::move(statement).error());
    return statement->bind(1, pid).run();
}

std::optional<int64_t> FileIndex::liveIndexerCovering(const std::string& scope)
{
    auto statement = m_database.prepare("SELECT pid, root FROM indexers WHERE watching = 1");
    if (!statement)
        return std::nullopt;
    while (true) {
        auto row = statement->step();
        if (!row || !*row)
            return std::nullopt;
        auto pid = static_cast<pid_t>(statement->integer(0));
        std::string root = statement->blob(1);
        bool inside = isWithin(scope, root);
        // Hidden folders are not watched, so a scope inside one is never covered.
        bool hidden = inside && scope.find("/.", root == "/" ? 0 : root.size()) != std::string::npos;
        struct stat answer {};
        bool beating = ::stat(caughtUpPath(m_path, pid).c_str(), &answer) == 0 && answer.st_mtime >= nowSeconds() - kIndexerHeartbeatSeconds;
        if (inside && !hidden && beating && (::kill(pid, 0) == 0 || errno == EPERM))
            return pid;
    }
}

std::string FileIndex::indexerLockPath(const std::string& indexPath)
{
    return parentFolder(indexPath) + "/indexer.lock";
}

std::string FileIndex::syncRequestPath(const std::string& indexPath)
{
    return parentFolder(indexPath) + "/sync-request";
}

Status<> FileIndex::markCaughtUp(int64_t pid, std::optional<int64_t> stamp)
{
    int fd = ::open(caughtUpPath(m_path, pid).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(Error { "cannot answer in " + parentFolder(m_path) });
    std::string record = caughtUpRecord(stamp.value_or(catchUpClock()));
    bool written = ::pwrite(fd, record.data(), record.size(), 0) == static_cast<ssize_t>(record.size());
    ::close(fd);
    if (!written)
        return fail(Error { "cannot answer in " + parentFolder(m_path) });
    return Ok {};
}

int64_t FileIndex::catchUpClock()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

std::optional<FileIndex::CatchUpRequest> FileIndex::requestCatchUp()
{
    // Stamped before the touch: the indexer answers with a time by which it had read every
    // event queued before it, the touch's included, so an answer at or after this stamp covers
    // every change made before the request.
    CatchUpRequest request { catchUpClock() };
    if (!touch(syncRequestPath(m_path)))
        return std::nullopt;
    return request;
}

bool FileIndex::awaitCatchUp(int64_t pid, CatchUpRequest request, std::chrono::milliseconds patience)
{
    std::string answer = caughtUpPath(m_path, pid);
    Deadline deadline(patience);
    while (!deadline.passed()) {
        auto stamp = caughtUpStamp(answer);
        if (stamp && *stamp >= request.asked)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

}
