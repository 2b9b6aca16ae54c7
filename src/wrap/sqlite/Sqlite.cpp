#include "wrap/sqlite/Sqlite.h"

#include "base/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unordered_set>
#include <utility>

namespace nearkit::sqlite {

namespace {

// SQLite calls only a short write full; a write refused outright by a full disk, a quota or the
// file-size limit comes back as an I/O error, with the cause left in errno.
int resultCode(sqlite3* database)
{
    int code = sqlite3_extended_errcode(database);
    int cause = sqlite3_system_errno(database);
    if ((code & 0xff) == SQLITE_IOERR && (cause == ENOSPC || cause == EDQUOT || cause == EFBIG))
        return SQLITE_FULL;
    return code;
}

Error errorOf(sqlite3* database, std::string_view context)
{
    if (!database)
        return Error::database(SQLITE_NOMEM, std::string(context) + ": out of memory");
    return Error::database(resultCode(database), std::string(context) + ": " + sqlite3_errmsg(database));
}

}

bool setAsideDamaged(const std::string& path)
{
    static std::mutex mutex;
    static auto* setAside = new std::unordered_set<std::string>;
    {
        std::lock_guard lock(mutex);
        if (!setAside->insert(path).second)
            return false;
    }
    // The companions go first: a fresh database must not take up the damaged one's log.
    // Connections other processes still hold keep the moved files, and leave them once they fail.
    std::string aside = path + ".damaged";
    for (const char* suffix : { "-wal", "-shm", "" }) {
        if (::rename((path + suffix).c_str(), (aside + suffix).c_str()) != 0 && errno != ENOENT)
            return false;
    }
    return true;
}

Statement::Statement(Statement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_database(other.m_database)
    , m_bindError(std::move(other.m_bindError))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_database = other.m_database;
        m_bindError = std::move(other.m_bindError);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement& Statement::bind(int index, std::string_view text)
{
    if (sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        m_bindError = errorOf(m_database, "bind");
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes)
{
    if (sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        m_bindError = errorOf(m_database, "bind");
    return *this;
}

Statement& Statement::bind(int index, int64_t value)
{
    if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK)
        m_bindError = errorOf(m_database, "bind");
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    if (sqlite3_bind_double(m_statement, index, value) != SQLITE_OK)
        m_bindError = errorOf(m_database, "bind");
    return *this;
}

Statement& Statement::bindNull(int index)
{
    if (sqlite3_bind_null(m_statement, index) != SQLITE_OK)
        m_bindError = errorOf(m_database, "bind");
    return *this;
}

Result<bool> Statement::step()
{
    if (!m_bindError.description.empty())
        return fail(m_bindError);
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW: return true;
    case SQLITE_DONE: return false;
    default: return fail(errorOf(m_database, "step"));
    }
}

Status<> Statement::run()
{
    while (true) {
        auto row = TRY(step());
        if (!row)
            return Ok {};
    }
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_bindError = {};
}

ValueType Statement::type(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER: return ValueType::Integer;
    case SQLITE_FLOAT: return ValueType::Real;
    case SQLITE_TEXT: return ValueType::Text;
    case SQLITE_BLOB: return ValueType::Blob;
    default: return ValueType::Null;
    }
}

int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}
double Statement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

std::string Statement::text(int column) const
{
    auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return data ? std::string(data, sqlite3_column_bytes(m_statement, column)) : std::string();
}

std::string Statement::blob(int column) const
{
    auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    return data ? std::string(data, sqlite3_column_bytes(m_statement, column)) : std::string();
}

std::string_view Statement::bytes(int column) const
{
    auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    return data ? std::string_view(data, sqlite3_column_bytes(m_statement, column)) : std::string_view();
}

Result<Database> Database::open(const std::string& path, OpenMode mode, std::chrono::milliseconds busyTimeout)
{
    int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* handle = nullptr;
    int status = sqlite3_open_v2(path.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Database database(handle);   // owns the handle even when opening failed
    if (status != SQLITE_OK)
        return fail(database.lastError("open " + path));
    sqlite3_busy_timeout(handle, static_cast<int>(busyTimeout.count()));
    sqlite3_extended_result_codes(handle, 1);
    if (mode == OpenMode::ReadWriteCreate) {
        // Opening creates the file but writes nothing yet, so the mode is right before any byte is.
        for (const char* suffix : { "", "-wal", "-shm" })
            restrictMode(path + suffix, 0600);
    }
    return database;
}

void Database::setBusyTimeout(std::chrono::milliseconds timeout)
{
    sqlite3_busy_timeout(m_database, static_cast<int>(std::max<int64_t>(timeout.count(), 1)));
}

Database::Database(Database&& other) noexcept : m_database(std::exchange(other.m_database, nullptr)), m_commitHook(std::move(other.m_commitHook)) { }

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        sqlite3_close_v2(m_database);
        m_database = std::exchange(other.m_database, nullptr);
        m_commitHook = std::move(other.m_commitHook);
    }
    return *this;
}

Status<> Database::copyLog()
{
    if (sqlite3_wal_checkpoint_v2(m_database, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK)
        return fail(lastError("copy the log"));
    return Ok {};
}

void Database::setCommitHook(std::function<void(int pagesInLog)> hook)
{
    auto owned = std::make_unique<std::function<void(int)>>(std::move(hook));
    sqlite3_wal_hook(
        m_database,
        [](void* context, sqlite3*, const char*, int pages) {
            (*static_cast<std::function<void(int)>*>(context))(pages);
            return SQLITE_OK;
        },
        owned.get());
    m_commitHook = std::move(owned);
}

Database::~Database()
{
    sqlite3_close_v2(m_database);
}

Error Database::lastError(std::string_view context) const
{
    return errorOf(m_database, context);
}

Status<> Database::execute(const char* sql)
{
    char* message = nullptr;
    if (int status = sqlite3_exec(m_database, sql, nullptr, nullptr, &message); status != SQLITE_OK) {
        Error error = Error::database(m_database ? resultCode(m_database) : status, std::string("execute: ") + (message ? message : "unknown error"));
        sqlite3_free(message);
        return fail(std::move(error));
    }
    return Ok {};
}

Status<> Database::executePatiently(const char* sql, std::chrono::milliseconds patience)
{
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        auto done = execute(sql);
        if (done || !isBusy(done.error()) || std::chrono::steady_clock::now() >= deadline)
            return done;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Result<Statement> Database::prepare(std::string_view sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_database, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        return fail(lastError("prepare"));
    return Statement(statement, m_database);
}

Result<int64_t> Database::integer(const char* sql)
{
    auto statement = TRY(prepare(sql));
    auto row = TRY(statement.step());
    return row ? statement.integer(0) : 0;
}

int64_t Database::changes() const
{
    return sqlite3_changes64(m_database);
}

Result<Transaction> Transaction::beginImmediate(Database& database)
{
    TRY(database.execute("BEGIN IMMEDIATE"));
    return Transaction(database);
}

Result<Transaction> Transaction::beginDeferred(Database& database)
{
    TRY(database.execute("BEGIN"));
    return Transaction(database);
}

Transaction::~Transaction()
{
    if (m_database)
        (void)m_database->execute("ROLLBACK");
}

Status<> Transaction::commit()
{
    auto committed = m_database->execute("COMMIT");
    if (committed)
        m_database = nullptr;
    return committed;
}

namespace {

int primaryCode(const Error& error)
{
    return error.kind == Error::Kind::Database ? (error.code & 0xff) : SQLITE_OK;
}

}

bool isBusy(const Error& error)
{
    return primaryCode(error) == SQLITE_BUSY || primaryCode(error) == SQLITE_LOCKED;
}
bool isCorrupt(const Error& error)
{
    return primaryCode(error) == SQLITE_CORRUPT || primaryCode(error) == SQLITE_NOTADB;
}
bool isFull(const Error& error)
{
    return primaryCode(error) == SQLITE_FULL;
}

std::string causeText(const Error& error)
{
    return error.kind == Error::Kind::Database ? sqlite3_errstr(error.code) : error.description;
}

}
