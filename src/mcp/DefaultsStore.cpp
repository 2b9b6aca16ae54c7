#include "mcp/DefaultsStore.h"

#include "base/Paths.h"

namespace nearkit::mcp {

namespace {

// The statement standing on the row of `key`, when its value has the storage class `type`;
// nothing when there is no such row, and the cause when the row could not be read.
Result<std::optional<sqlite::Statement>> storedValue(sqlite::Database& database, const std::string& key, sqlite::ValueType type)
{
    auto statement = TRY(database.prepare("SELECT value FROM defaults WHERE key = ?1"));
    statement.bind(1, key);
    if (!TRY(statement.step()) || statement.type(0) != type)
        return std::optional<sqlite::Statement>();
    return std::optional(std::move(statement));
}

Result<std::optional<std::string>> readData(sqlite::Database& database, const std::string& key)
{
    auto value = TRY(storedValue(database, key, sqlite::ValueType::Blob));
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

Result<sqlite::Database*> DefaultsStore::database(Access access)
{
    if (m_database)
        return &*m_database;
    if (access == Access::Read && fileKind(m_path) == FileKind::Missing)
        return nullptr;
    // Opened on first use and again after a failure: a folder made writable later is picked up.
    if (!makePrivateFolder(parentFolder(m_path)))
        return fail(Error { "cannot make the folder of " + m_path });
    auto opened = TRY(sqlite::Database::open(m_path, sqlite::OpenMode::ReadWriteCreate, m_busyTimeout));
    // Processes that open a new store at the same moment meet in the switch to WAL and in the
    // table's creation, where SQLite gives up at once rather than wait: without the patience, the
    // count that opened the store was lost.
    TRY(opened.executePatiently("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                "CREATE TABLE IF NOT EXISTS defaults(key TEXT PRIMARY KEY, value)",
        m_busyTimeout));
    m_database = std::move(opened);
    return &*m_database;
}

std::optional<std::string> DefaultsStore::data(const std::string& key)
{
    auto* db = database(Access::Read).valueOr(nullptr);
    return db ? readData(*db, key).valueOr(std::nullopt) : std::nullopt;
}

std::optional<bool> DefaultsStore::flag(const std::string& key)
{
    auto* db = database(Access::Read).valueOr(nullptr);
    if (!db)
        return std::nullopt;
    auto value = storedValue(*db, key, sqlite::ValueType::Integer);
    return value && *value ? std::optional((*value)->integer(0) != 0) : std::nullopt;
}

void DefaultsStore::setFlag(const std::string& key, bool value)
{
    auto* db = database(Access::Write).valueOr(nullptr);
    if (!db)
        return;
    if (auto statement = replacement(*db, key))
        (void)statement->bind(2, int64_t(value ? 1 : 0)).run();
}

Status<> DefaultsStore::updateData(const std::string& key, const Change& change)
{
    auto* db = TRY(database(Access::Write));
    auto transaction = TRY(sqlite::Transaction::beginImmediate(*db));
    // A value that could not be read is not an absent one: changing nothing would write over it.
    auto newData = change(TRY(readData(*db, key)));
    if (!newData)
        return Ok {};
    auto statement = TRY(replacement(*db, key));
    TRY(statement.bindBlob(2, *newData).run());
    return transaction.commit();
}

}
