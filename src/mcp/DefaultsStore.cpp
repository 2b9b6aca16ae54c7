#include "mcp/DefaultsStore.h"

#include "base/Paths.h"

namespace nearkit::mcp {

namespace {

std::optional<std::string> readData(sqlite::Database& database, const std::string& key)
{
    auto statement = database.prepare("SELECT value FROM defaults WHERE key = ?1");
    if (!statement)
        return std::nullopt;
    statement->bind(1, key);
    auto row = statement->step();
    if (!row || !*row || statement->type(0) != sqlite::ValueType::Blob)
        return std::nullopt;
    return statement->blob(0);
}

}

std::string DefaultsStore::standardPath()
{
    return configHome() + "/nearkit/defaults.sqlite3";
}

sqlite::Database* DefaultsStore::database(Access access)
{
    if (m_database)
        return &*m_database;
    if (access == Access::Read && fileKind(m_path) == FileKind::Missing)
        return nullptr;
    // Opened on first use and again after a failure: a folder made writable later is picked up.
    if (!makeFolders(parentFolder(m_path)))
        return nullptr;
    auto opened = sqlite::Database::open(m_path, sqlite::OpenMode::ReadWriteCreate, std::chrono::seconds(10));
    if (!opened)
        return nullptr;
    if (!opened->execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                         "CREATE TABLE IF NOT EXISTS defaults(key TEXT PRIMARY KEY, value)"))
        return nullptr;
    m_database = std::move(opened).value();
    return &*m_database;
}

std::optional<std::string> DefaultsStore::data(const std::string& key)
{
    auto* db = database(Access::Read);
    return db ? readData(*db, key) : std::nullopt;
}

std::optional<bool> DefaultsStore::flag(const std::string& key)
{
    auto* db = database(Access::Read);
    if (!db)
        return std::nullopt;
    auto statement = db->prepare("SELECT value FROM defaults WHERE key = ?1");
    if (!statement)
        return std::nullopt;
    statement->bind(1, key);
    auto row = statement->step();
    if (!row || !*row || statement->type(0) != sqlite::ValueType::Integer)
        return std::nullopt;
    return statement->integer(0) != 0;
}

void DefaultsStore::setFlag(const std::string& key, bool value)
{
    auto* db = database(Access::Write);
    if (!db)
        return;
    auto statement = db->prepare("INSERT OR REPLACE INTO defaults(key, value) VALUES (?1, ?2)");
    if (statement)
        (void)statement->bind(1, key).bind(2, int64_t(value ? 1 : 0)).run();
}

bool DefaultsStore::updateData(const std::string& key, const Change& change)
{
    auto* db = database(Access::Write);
    if (!db)
        return false;
    auto transaction = sqlite::Transaction::beginImmediate(*db);
    if (!transaction)
        return false;
    auto replacement = change(readData(*db, key));
    if (!replacement)
        return true;
    auto statement = db->prepare("INSERT OR REPLACE INTO defaults(key, value) VALUES (?1, ?2)");
    if (!statement || !statement->bind(1, key).bindBlob(2, *replacement).run())
        return false;
    return bool(transaction->commit());
}

}
