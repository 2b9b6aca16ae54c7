// The index's file: its schema and the upgrades from older versions, opening it, and setting a
// damaged one aside.
#include "search/FileIndex.h"

#include "base/Paths.h"
#include "search/ContentTypes.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace nearkit::search {

namespace {

constexpr int64_t kSchemaVersion = 3;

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
    // searches several times slower than reading the pages into the cache. The log is copied
    // into the file every 64 MB rather than every 4 MB: a first index rewrites the same pages
    // in batch after batch, and each copy waits for the disk twice.
    std::string pragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA mmap_size=0; PRAGMA cache_size=-16384; "
                          "PRAGMA wal_autocheckpoint="
        + std::to_string(FileIndex::kLogCopyPages);
    return database.executePatiently(pragmas.c_str(), patience);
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
    auto transaction = TRY(sqlite::Transaction::beginImmediate(database));
    auto version = TRY(schemaVersion(database));
    if (version == kSchemaVersion)
        return Ok {};
    for (const char* sql : { version == 2 ? kUpgradeFrom2Before : "", kSchema, version == 2 ? kUpgradeFrom2After : "", kFillTrigrams }) {
        if (auto done = database.execute(sql); !done)
            return done;
    }
    auto insert = TRY(database.prepare("INSERT OR IGNORE INTO conformance(type, ancestor) VALUES (?1, ?2)"));
    for (auto [type, ancestor] : conformancePairs()) {
        insert.reset();
        if (auto done = insert.bind(1, type).bind(2, ancestor).run(); !done)
            return done;
    }
    std::string versioned = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    TRY(database.execute(versioned.c_str()));
    return transaction.commit();
}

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

void FileIndex::handLogCopyingTo(std::function<void(int pagesInLog)> copier)
{
    if (copier)
        m_database.setCommitHook(std::move(copier));
    else
        (void)m_database.execute(("PRAGMA wal_autocheckpoint=" + std::to_string(kLogCopyPages)).c_str());
}

bool FileIndex::setAsideDamaged(const std::string& path)
{
    return sqlite::setAsideDamaged(path);
}

}
