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

// The form of an item's text: as read, or already cut into the index's terms by a TermCutter.
enum class TextForm { Plain, Terms };

// What the crawler found on disk, to be stored.
struct ItemRecord {
    std::string path;                          // absolute, standardised; any bytes
    std::optional<int64_t> modifiedNanoseconds;   // since the Unix epoch
    int64_t size = 0;
    std::string_view type;
    std::optional<std::string> text;           // valid UTF-8, or nothing for items without text
    TextForm textForm = TextForm::Plain;
    bool withheld = false;                     // found to hold a private key: removed, never stored
};

// Cuts texts into the terms the index stores, so that the thread that reads files can spare the
// thread that writes them that work. One thread at a time: the tokenizer keeps state as it works.
class TermCutter {
public:
    static Result<TermCutter> open();
    // The distinct terms of `text` in order of first appearance, each followed by a space: all the
    // index keeps of a text.
    std::string cut(std::string_view text) const;

private:
    TermCutter(sqlite::Database database, sqlite::TermTokenizer tokenizer)
        : m_database(std::move(database)), m_tokenizer(std::move(tokenizer)) { }
    sqlite::Database m_database;   // in memory, only for its tokenizer
    sqlite::TermTokenizer m_tokenizer;
};

struct IndexHit {
    std::string path;
    std::optional<int64_t> modifiedNanoseconds;
};

// How much a word search may read before it changes its plan. The defaults suit indexes of any
// size; tests make them small to take every plan on a few files.
struct SearchBudget {
    // Newest items checked one by one before any word's items are gathered: enough when the
    // words are common.
    size_t probeRows = 48;
    // Terms and postings one word may read to gather its items, and entries a folder may read
    // to list its own; a word or folder that needs more is checked item by item instead.
    size_t postingsPerWord = 25000;
    // What fetching one candidate by its id costs, in rows of the newest-first index read in
    // order.
    size_t lookupCost = 5;
    // What reading one candidate's contents to check a word costs, in postings read.
    size_t contentsCost = 64;
    // Terms looked up in one full-text query.
    size_t termsPerQuery = 32;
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

    // A connection to the index lent for one search and then returned, so that the next search
    // finds its page cache warm. There are as many as searches ever ran at once in the process,
    // and none survive the index file being replaced.
    class Lease {
    public:
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        FileIndex& operator*() { return *m_index; }
        FileIndex* operator->() { return m_index.get(); }
        // After a failure that a fresh connection may not repeat: closed rather than returned.
        void discard() { m_index.reset(); }

        // The device and inode of an index file.
        using FileIdentity = std::pair<uint64_t, uint64_t>;

    private:
        friend class FileIndex;
        Lease(std::unique_ptr<FileIndex> index, std::string path, std::optional<FileIdentity> identity)
            : m_index(std::move(index)), m_path(std::move(path)), m_identity(identity) { }
        std::unique_ptr<FileIndex> m_index;
        std::string m_path;
        std::optional<FileIdentity> m_identity;   // of the file this connection has open
    };
    static Result<Lease> lend(const std::string& path);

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

    // The newest items meeting the query of words, inside `scope` when given (the folder itself
    // or anything below it), newest first, undated last, at most `limit`, by a plan that reads
    // little: the newest items first, then the items of the words that are cheap to gather.
    Result<std::vector<IndexHit>> find(const WordQuery& query, const std::optional<std::string>& scope, int64_t limit,
        const SearchBudget& budget = {});

    // The folding that turns query values into the index's stored forms.
    Folding folding();

    // Live indexers: a process that keeps `root` fresh with watches records itself here, and
    // keeps the record alive (at least every few seconds) in a file beside the index, so that
    // the index itself stays unchanged while nothing else changes.
    Status<> recordIndexer(int64_t pid, const std::string& root, bool watching);
    Status<> keepAlive(int64_t pid);
    Status<> forgetIndexer(int64_t pid);
    // The process id of a live indexer whose watches keep `scope` fresh, if there is one.
    std::optional<int64_t> liveIndexerCovering(const std::string& scope);

    // A request to the live indexers to apply every change made before it, stamped on the
    // catch-up clock.
    struct CatchUpRequest {
        int64_t asked = 0;
    };
    // Nothing when the request cannot be made.
    std::optional<CatchUpRequest> requestCatchUp();
    // Waits until indexer `pid` has answered `request`, at most `patience`. False when it did not
    // answer in time: the caller walks instead.
    bool awaitCatchUp(int64_t pid, CatchUpRequest request, std::chrono::milliseconds patience);
    bool waitForIndexer(int64_t pid, std::chrono::milliseconds patience)
    {
        auto request = requestCatchUp();
        return request && awaitCatchUp(pid, *request, patience);
    }
    // The indexer's side: every change whose event the kernel queued before `stamp` (on the
    // catch-up clock; now when nothing) is in the index.
    Status<> markCaughtUp(int64_t pid, std::optional<int64_t> stamp = std::nullopt);
    // Nanoseconds on CLOCK_MONOTONIC, which every process of the machine shares and no one sets.
    static int64_t catchUpClock();
    // The file whose lock the one indexer of the index holds; it lives beside the index.
    static std::string indexerLockPath(const std::string& indexPath);
    // The file whose touch asks the indexers to catch up; it lives beside the index.
    static std::string syncRequestPath(const std::string& indexPath);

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
        : m_path(std::move(path)), m_database(std::move(database)), m_tokenizer(std::move(tokenizer)) { }
    std::vector<std::string> terms(std::string_view text);
    Result<int64_t> upsert(const ItemRecord& item);
    Status<> writePendingText();
    Result<sqlite::Statement*> writerStatement(size_t which);

    // What put() left for commit(): the full-text side of the batch's items.
    struct PendingText {
        std::map<int64_t, std::optional<std::string>> contents;   // item id: its distinct terms, or none
        std::vector<int64_t> newNames;      // items whose names have no trigrams yet
        std::vector<std::string> newTerms;  // terms not yet in the index, as far as this object knows
        size_t textBytes = 0;
        void clear() { *this = {}; }
    };

    std::string m_path;
    sqlite::Database m_database;
    sqlite::TermTokenizer m_tokenizer;
    std::optional<sqlite::Transaction> m_batch;
    PendingText m_pending;
    double m_writeNanosecondsPerTextByte = 100;   // a first guess, until a commit is measured
    TermCache m_storedTerms;   // terms this object wrote, or queued in the batch
    // The statements put() runs for every item, prepared once; finalised before the database closes.
    std::vector<std::optional<sqlite::Statement>> m_writerStatements;
};

// The scope bounds used for "the folder or anything below it": paths p with lower < p < upper.
std::pair<std::string, std::string> descendantBounds(const std::string& folder);
// Whether `path` is `folder` or lies below it.
bool isWithin(const std::string& path, const std::string& folder);

}
