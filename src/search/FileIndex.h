#pragma once

#include "base/Result.h"
#include "search/TermCache.h"
#include "search/WordQuery.h"
#include "wrap/sqlite/Sqlite.h"
#include "wrap/sqlite/TermTokenizer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::search {

// One item of the index as the crawler compares it with the disk.
struct IndexedItem {
    std::string path;
    std::optional<int64_t> modifiedNanoseconds;
    int64_t size = 0;
};

// The form of an item's text: as read, or already cut into the index's terms (see TermCutter).
enum class TextForm { Plain, Terms };

// What the crawler found on disk, to be stored.
struct ItemRecord {
    std::string path;                             // absolute, standardised; any bytes
    std::optional<int64_t> modifiedNanoseconds;   // since the Unix epoch
    int64_t size = 0;
    std::string_view type;
    std::optional<std::string> text;   // valid UTF-8, or nothing for items without text
    TextForm textForm = TextForm::Plain;
    bool withheld = false;   // found to hold a private key: removed, never stored
};

// The file index shared by every Nearkit process of the user: one SQLite database in WAL mode.
// Writers take short BEGIN IMMEDIATE transactions and wait (busy time-out) rather than fail.
// An object is used by one thread at a time.
class FileIndex {
public:
    // ${XDG_CACHE_HOME:-$HOME/.cache}/nearkit/index.sqlite3
    static std::string standardPath();
    // Opens the index, creating its folder and tables when needed. The index is a cache: one that
    // SQLite finds damaged (malformed, not a database) is set aside and built anew, once per
    // index and process; when that fails too, so does this, with the cause.
    static Result<FileIndex> open(const std::string& path, std::chrono::milliseconds busyTimeout = kLockPatience);
    // How long a writer waits for another process's write lock unless told otherwise.
    static constexpr std::chrono::milliseconds kLockPatience { 10000 };

    const std::string& path() const { return m_path; }
    // Changes how long this connection waits for another's lock before failing as busy.
    void setLockPatience(std::chrono::milliseconds patience) { m_database.setBusyTimeout(patience); }

    // The items directly inside `folder`.
    Result<std::vector<IndexedItem>> children(const std::string& folder);

    // Changes are made between begin() and commit(); a batch not committed is rolled back.
    // put() stores an item's row at once and leaves its words and its name's trigrams to
    // commit(), which writes those of the whole batch in one statement per full-text table:
    // the full-text tables write what they hold pending as a new segment before every
    // statement that may fail halfway, so one statement per item would make a segment per item.
    Status<> begin();
    Status<> commit();
    void rollback();
    Status<> put(const ItemRecord& item);
    // Removes the item at `path` and everything below it.
    Status<> remove(const std::string& path);
    // How long commit() should take to write what put() left pending, judged by what earlier
    // commits of this object took: a writer that keeps its transactions short stops in time.
    std::chrono::nanoseconds pendingWriteEstimate() const;

    // How many folders lie below `scope`, at any depth.
    Result<int64_t> countFolders(const std::string& scope);
    // How many files and how many folders the whole index holds.
    struct Counts {
        int64_t files = 0;
        int64_t folders = 0;
    };
    Result<Counts> counts();

    // The folding that turns query values into the index's stored forms.
    Folding folding();

    sqlite::Database& database() { return m_database; }

    // The log is copied into the index file once it holds this many pages (64 MB).
    static constexpr int kLogCopyPages = 16384;
    // Hands the copying of the log to `copier`, called after each commit of this object with the
    // pages the log holds; an empty one gives it back to this object's connection.
    void handLogCopyingTo(std::function<void(int pagesInLog)> copier);

    // Moves a damaged index and its companions aside (to "….damaged"), so that the next open
    // builds it anew. False when this process already did so for `path`, or the move failed.
    static bool setAsideDamaged(const std::string& path);

private:
    static Result<FileIndex> openIntact(const std::string& path, std::chrono::milliseconds busyTimeout);
    FileIndex(std::string path, sqlite::Database database, sqlite::TermTokenizer tokenizer)
        : m_path(std::move(path))
        , m_database(std::move(database))
        , m_tokenizer(std::move(tokenizer))
    {
    }
    std::vector<std::string> terms(std::string_view text);
    Result<int64_t> upsert(const ItemRecord& item);
    Status<> writePendingText();
    Result<sqlite::Statement*> writerStatement(size_t which);

    // What put() left for commit(): the full-text side of the batch's items.
    struct PendingText {
        std::map<int64_t, std::optional<std::string>> contents;   // item id: its distinct terms, or none
        std::vector<int64_t> newNames;                            // items whose names have no trigrams yet
        std::vector<std::string> newTerms;                        // terms not yet in the index, as far as this object knows
        size_t textBytes = 0;
        void clear() { *this = {}; }
    };

    std::string m_path;
    sqlite::Database m_database;
    sqlite::TermTokenizer m_tokenizer;
    std::optional<sqlite::Transaction> m_batch;
    PendingText m_pending;
    double m_writeNanosecondsPerTextByte = 100;   // a first guess, until a commit is measured
    TermCache m_storedTerms;                      // terms this object wrote, or queued in the batch
    // The statements put() runs for every item, prepared once; finalised before the database closes.
    std::vector<std::optional<sqlite::Statement>> m_writerStatements;
};

// The scope bounds used for "the folder or anything below it": paths p with lower < p < upper.
std::pair<std::string, std::string> descendantBounds(const std::string& folder);
// Whether `path` is `folder` or lies below it.
bool isWithin(const std::string& path, const std::string& folder);

}
