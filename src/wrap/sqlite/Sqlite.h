#pragma once

#include "base/Result.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace nearkit::sqlite {

// Causes a caller reacts to, told by the SQLite result code an error carries, never by its text.
bool isBusy(const Error& error);      // another connection holds a lock
bool isCorrupt(const Error& error);   // a malformed file, or not a database at all
bool isFull(const Error& error);      // the disk (or a quota, or the file-size limit) is full
// The cause in SQLite's own short words ("disk I/O error"), or the description of another error.
std::string causeText(const Error& error);

// Moves a damaged database and its companions aside (to "….damaged"), so that the next open
// builds it anew: for databases that are caches. False when this process already did so for
// `path` (a database damaged again right after being built anew has a cause that building it
// again would not cure), or when the move failed.
bool setAsideDamaged(const std::string& path);

// Storage class of a column value, as SQLite keeps it.
enum class ValueType { Integer, Real, Text, Blob, Null };

class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    // Parameters are 1-based, as in SQL. Text and blobs are copied.
    Statement& bind(int index, std::string_view text);
    Statement& bindBlob(int index, std::string_view bytes);
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, double value);
    Statement& bindNull(int index);

    // True while a row is available; an error ends the statement.
    Result<bool> step();
    // Runs to completion (for statements without rows).
    Status<> run();
    void reset();

    ValueType type(int column) const;
    int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::string blob(int column) const;
    // The column's text or blob without a copy; valid until the next step() or reset().
    std::string_view bytes(int column) const;

private:
    friend class Database;
    Statement(sqlite3_stmt* statement, sqlite3* database) : m_statement(statement), m_database(database) { }

    sqlite3_stmt* m_statement = nullptr;
    sqlite3* m_database = nullptr;
    Error m_bindError;
};

enum class OpenMode { ReadWriteCreate, ReadOnly };

class Database {
public:
    // Opens the database with a busy time-out, so that concurrent writers from other
    // processes wait instead of failing. A database opened for writing is private: the file and
    // its -wal and -shm companions get mode 0600 whatever the umask (SQLite gives the companions
    // the database file's mode), and existing ones are tightened.
    static Result<Database> open(const std::string& path, OpenMode mode, std::chrono::milliseconds busyTimeout = std::chrono::seconds(5));

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    ~Database();

    // How long a lock held by another connection is waited for before the call fails as busy.
    void setBusyTimeout(std::chrono::milliseconds timeout);

    // Runs one or more statements without parameters.
    Status<> execute(const char* sql);
    // The same, tried again while another connection is busy with the file, for up to `patience`.
    // For the statements that set a connection up: switching to WAL and creating tables meet
    // other connections' locks in ways the busy time-out does not wait for (it gives up at once
    // rather than risk a deadlock), and a connection that fails to set up would be lost.
    Status<> executePatiently(const char* sql, std::chrono::milliseconds patience);
    Result<Statement> prepare(std::string_view sql);
    // The first column of the first row of `sql` as an integer; 0 when there is no row.
    Result<int64_t> integer(const char* sql);
    int64_t changes() const;

    // Copies what the log holds into the database file, as far as no reader still needs the
    // log's older pages, without waiting for other connections (a passive checkpoint).
    Status<> copyLog();
    // Calls `hook` after each commit of this connection with the pages the log then holds, in
    // place of SQLite's own copying of the log into the file (wal_autocheckpoint), which becomes
    // the hook's to arrange. Setting wal_autocheckpoint again gives the copying back to SQLite.
    void setCommitHook(std::function<void(int pagesInLog)> hook);

private:
    friend class TermTokenizer;
    explicit Database(sqlite3* database) : m_database(database) { }
    Error lastError(std::string_view context) const;

    sqlite3* m_database = nullptr;
    std::unique_ptr<std::function<void(int)>> m_commitHook;   // where SQLite can keep pointing
};

// BEGIN IMMEDIATE … COMMIT; rolls back when destroyed uncommitted.
class Transaction {
public:
    static Result<Transaction> beginImmediate(Database& database);
    // A plain BEGIN: readers see one snapshot of the database until the transaction ends.
    static Result<Transaction> beginDeferred(Database& database);
    Transaction(Transaction&& other) noexcept : m_database(std::exchange(other.m_database, nullptr)) { }
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();
    Status<> commit();

private:
    explicit Transaction(Database& database) : m_database(&database) { }
    Database* m_database;
};

}
