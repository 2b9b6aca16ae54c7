#include "mcp/DefaultsStore.h"

#include "base/Paths.h"

namespace nearkit::mcp {

namespace {

// The statement standing on the row of `key`, when its value has the storage class `type`.
std::optional<sqlite::Statement> storedValue(sqlite::Database& database, const std::string& key, sqlite::ValueType type)
{
    auto statement = database.prepare("SELECT value FROM defaults WHERE key = ?1");
    if (!statement)
        return std::nullopt;
    statement->bind(1, key);
    auto row = statement->step();
    if (!row || !*row || statement->type(0) != type)
        return std::nullopt;
    return std::move(statement).value();
}

std::optional<std::string> readData(sqlite::Database& database, const std::string& key)
{
    auto value = storedValue(database, key, sqlite::ValueType::Blob);
    return value ? std::optional(value->blob(0)) : std::nullopt;
}

Result<sqlite::Statement> replacement(sqlite::Database& database, const std::string& key)
{
    auto statement = database.prepare("INSERT OR REPLACE INTO defaults(key, value) VALUES (?1, ?2)");
    if (statement)
        statement->bind(1, key);
    return statement;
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
    if (!makePrivateFolder(parentFolder(m_path)))
        return nullptr;
    auto opened = sqlite::Database::open(m_path, sqlite::OpenMode::ReadWriteCreate, m_busyTimeout);
    if (!opened)
        return nullptr;
    // Processes that open a new store at the same moment meet in the switch to WAL and in the
    // table's creation, where SQLite gives up at once rather than wait: without the patience, the
    // count that opened the store was lost.
    if (!opened->executePatiently("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                  "CREATE TABLE IF NOT EXISTS defaults(key TEXT PRIMARY KEY, value)",
            m_busyTimeout))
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
    auto value = db ? storedValue(*db, key, sqlite::ValueType::Integer) : std::nullopt;
    return value ? std::optional(value->integer(0) != 0) : std::nullopt;
}

void DefaultsStore::setFlag(const std::string& key, bool value)
{
    auto* db = database(Access::Write);
    if (!db)
        return;
    if (auto statement = replacement(*db, key))
        (void)statement->bind(2, int64_t(value ? 1 : 0)).run();
}

bool DefaultsStore::updateData(const std::string& key, const Change& change)
{
    auto* db = database(Access::Write);
    if (!db)
        return false;
    auto transaction = sqlite::Transaction::beginImmediate(*db);
    if (!transaction)
        return false;
    auto newData = change(readData(*db, key));
    if (!newData)
        return true;
    auto statement = replacement(*db, key);
    if (!statement || !statement->bindBlob(2, *newData).run())
        return false;
    return bool(transaction->commit());
}

}
