#include "search/FileIndex.h"

#include "base/Paths.h"
#include "base/Text.h"
#include "search/ContentTypes.h"
#include "wrap/icu/Folding.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <thread>

namespace nearkit::search {

namespace {

constexpr int64_t kSchemaVersion = 1;
// A live indexer's record counts while its heartbeat is younger than this.
constexpr int64_t kIndexerHeartbeatSeconds = 30;
constexpr size_t kRememberedTermsCap = 200000;

// Terms are stored once per document, so the contents table holds each document's distinct
// terms rather than its text: FTS5 with detail=none needs nothing else, and the index stays
// smaller than the text it covers.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS items(
    id INTEGER PRIMARY KEY,
    path BLOB NOT NULL UNIQUE,
    parent BLOB NOT NULL,
    folded_name TEXT NOT NULL,
    modified INTEGER,
    size INTEGER NOT NULL,
    type TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS items_by_parent ON items(parent);
CREATE INDEX IF NOT EXISTS items_newest ON items(modified DESC, id);
CREATE VIRTUAL TABLE IF NOT EXISTS contents USING fts5(terms, detail=none, tokenize='unicode61 remove_diacritics 2');
CREATE VIRTUAL TABLE IF NOT EXISTS contents_instance USING fts5vocab(contents, instance);
CREATE TABLE IF NOT EXISTS terms(term TEXT PRIMARY KEY) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS conformance(ancestor TEXT NOT NULL, type TEXT NOT NULL, PRIMARY KEY(ancestor, type)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS indexers(pid INTEGER NOT NULL, root BLOB NOT NULL, heartbeat INTEGER NOT NULL, watching INTEGER NOT NULL, PRIMARY KEY(pid, root));
)sql";

// Setting WAL needs a moment alone with the file; another process may hold it just then.
Status<> enableWal(sqlite::Database& database, std::chrono::milliseconds patience)
{
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        auto done = database.execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
        bool busy = !done && done.error().description.find("locked") != std::string::npos;
        if (!busy || std::chrono::steady_clock::now() >= deadline)
            return done;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Result<int64_t> schemaVersion(sqlite::Database& database)
{
    auto statement = database.prepare("PRAGMA user_version");
    if (!statement)
        return fail(std::move(statement).error());
    auto row = statement->step();
    if (!row)
        return fail(std::move(row).error());
    return *row ? statement->integer(0) : 0;
}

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
    if (auto created = database.execute(kSchema); !created)
        return created;
    auto insert = database.prepare("INSERT OR IGNORE INTO conformance(type, ancestor) VALUES (?1, ?2)");
    if (!insert)
        return fail(std::move(insert).error());
    for (auto [type, ancestor] : conformancePairs()) {
        insert->reset();
        if (auto done = insert->bind(1, type).bind(2, ancestor).run(); !done)
            return done;
    }
    if (auto versioned = database.execute("PRAGMA user_version = 1"); !versioned)
        return versioned;
    return transaction->commit();
}

int64_t nowSeconds() { return static_cast<int64_t>(::time(nullptr)); }

}

std::pair<std::string, std::string> descendantBounds(const std::string& folder)
{
    // '0' follows '/' in byte order, so every "folder/…" lies between "folder/" and "folder0".
    std::string base = folder == "/" ? std::string() : folder;
    return { base + "/", base + "0" };
}

std::string FileIndex::standardPath()
{
    return cacheHome() + "/nearkit/index.sqlite3";
}

Result<FileIndex> FileIndex::open(const std::string& path, std::chrono::milliseconds busyTimeout)
{
    if (!makeFolders(parentFolder(path)))
        return fail(Error { "cannot make the folder of " + path });
    auto database = sqlite::Database::open(path, sqlite::OpenMode::ReadWriteCreate, busyTimeout);
    if (!database)
        return fail(std::move(database).error());
    if (auto wal = enableWal(*database, busyTimeout); !wal)
        return fail(std::move(wal).error());
    auto version = schemaVersion(*database);
    if (!version)
        return fail(std::move(version).error());
    if (*version != kSchemaVersion) {
        if (auto created = createSchema(*database); !created)
            return fail(std::move(created).error());
    }
    auto tokenizer = sqlite::TermTokenizer::open(*database);
    if (!tokenizer)
        return fail(std::move(tokenizer).error());
    return FileIndex(std::move(database).value(), std::move(tokenizer).value());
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

Status<> FileIndex::begin()
{
    m_batch.reset();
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
    auto statement = m_database.prepare(
        "INSERT INTO items(path, parent, folded_name, modified, size, type) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
        "ON CONFLICT(path) DO UPDATE SET modified = excluded.modified, size = excluded.size, type = excluded.type "
        "RETURNING id");
    if (!statement)
        return fail(std::move(statement).error());
    statement->bindBlob(1, item.path).bindBlob(2, parentFolder(item.path));
    statement->bind(3, icu::foldedForMatching(repairedUtf8(lastPathComponent(item.path))));
    if (item.modifiedNanoseconds)
        statement->bind(4, *item.modifiedNanoseconds);
    statement->bind(5, item.size).bind(6, item.type);
    auto row = statement->step();
    if (!row)
        return fail(std::move(row).error());
    return statement->integer(0);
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

    auto remember = m_database.prepare("INSERT OR IGNORE INTO terms(term) VALUES (?1)");
    if (!remember)
        return fail(std::move(remember).error());
    if (m_storedTerms.size() > kRememberedTermsCap)
        m_storedTerms.clear();
    for (const auto& term : distinct) {
        if (m_storedTerms.contains(term))
            continue;
        remember->reset();
        if (auto done = remember->bind(1, term).run(); !done)
            return done;
        m_storedTerms.insert(term);
    }
    return Ok {};
}

Status<> FileIndex::remove(const std::string& path)
{
    auto [lower, upper] = descendantBounds(path);
    for (const char* sql : {
             "DELETE FROM contents WHERE rowid IN (SELECT id FROM items WHERE path = ?1 OR (path > ?2 AND path < ?3))",
             "DELETE FROM items WHERE path = ?1 OR (path > ?2 AND path < ?3)" }) {
        auto statement = m_database.prepare(sql);
        if (!statement)
            return fail(std::move(statement).error());
        if (auto done = statement->bindBlob(1, path).bindBlob(2, lower).bindBlob(3, upper).run(); !done)
            return done;
    }
    return Ok {};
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
    auto statement = m_database.prepare("INSERT OR REPLACE INTO indexers(pid, root, heartbeat, watching) VALUES (?1, ?2, ?3, ?4)");
    if (!statement)
        return fail(std::move(statement).error());
    return statement->bind(1, pid).bindBlob(2, root).bind(3, nowSeconds()).bind(4, int64_t(watching ? 1 : 0)).run();
}

Status<> FileIndex::forgetIndexer(int64_t pid)
{
    auto statement = m_database.prepare("DELETE FROM indexers WHERE pid = ?1");
    if (!statement)
        return fail(std::move(statement).error());
    return statement->bind(1, pid).run();
}

bool FileIndex::isCoveredByLiveIndexer(const std::string& scope)
{
    auto statement = m_database.prepare("SELECT pid, root FROM indexers WHERE watching = 1 AND heartbeat >= ?1");
    if (!statement)
        return false;
    statement->bind(1, nowSeconds() - kIndexerHeartbeatSeconds);
    while (true) {
        auto row = statement->step();
        if (!row || !*row)
            return false;
        auto pid = static_cast<pid_t>(statement->integer(0));
        std::string root = statement->blob(1);
        bool inside = scope == root || (scope.size() > root.size() && scope.starts_with(root) && (root == "/" || scope[root.size()] == '/'));
        // Hidden folders are not watched, so a scope inside one is never covered.
        bool hidden = inside && scope.find("/.", root == "/" ? 0 : root.size()) != std::string::npos;
        if (inside && !hidden && (::kill(pid, 0) == 0 || errno == EPERM))
            return true;
    }
}

}
