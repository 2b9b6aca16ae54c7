// The live indexers' presence, and the protocol by which a search asks them to catch up. Both
// live in files beside the index rather than in it where they change often: a write to the index
// would make every reader drop its page cache.
#include "search/IndexerRegistry.h"

#include "base/Paths.h"
#include "base/Time.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace nearkit::search {

namespace {

// A live indexer's record counts while its answer file was touched less than this long ago.
constexpr int64_t kIndexerHeartbeatSeconds = 30;

int64_t nowSeconds()
{
    return static_cast<int64_t>(::time(nullptr));
}

// Makes the file when needed and sets its times to now. On failure errno says why.
bool touch(const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool touched = ::futimens(fd, nullptr) == 0;
    int cause = errno;
    ::close(fd);
    errno = cause;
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

Status<> IndexerRegistry::recordIndexer(int64_t pid, const std::string& root, bool watching)
{
    auto statement = m_index.database().prepare("INSERT INTO indexers(pid, root, heartbeat, watching) VALUES (?1, ?2, ?3, ?4) "
                                                "ON CONFLICT(pid, root) DO UPDATE SET heartbeat = excluded.heartbeat, watching = excluded.watching");
    if (!statement)
        return fail(std::move(statement).error());
    if (auto done = statement->bind(1, pid).bindBlob(2, root).bind(3, nowSeconds()).bind(4, int64_t(watching ? 1 : 0)).run(); !done)
        return done;
    return keepAlive(pid);
}

Status<> IndexerRegistry::keepAlive(int64_t pid)
{
    if (!touch(caughtUpPath(m_index.path(), pid)))
        return fail(Error::fromErrno(errno, "cannot keep the indexer's record alive in " + parentFolder(m_index.path())));
    return Ok {};
}

Status<> IndexerRegistry::forgetIndexer(int64_t pid)
{
    ::unlink(caughtUpPath(m_index.path(), pid).c_str());
    auto statement = TRY(m_index.database().prepare("DELETE FROM indexers WHERE pid = ?1"));
    return statement.bind(1, pid).run();
}

std::optional<int64_t> IndexerRegistry::liveIndexerCovering(const std::string& scope)
{
    auto statement = m_index.database().prepare("SELECT pid, root FROM indexers WHERE watching = 1");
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
        struct stat answer { };
        bool beating = ::stat(caughtUpPath(m_index.path(), pid).c_str(), &answer) == 0 && answer.st_mtime >= nowSeconds() - kIndexerHeartbeatSeconds;
        if (inside && !hidden && beating && (::kill(pid, 0) == 0 || errno == EPERM))
            return pid;
    }
}

Result<std::vector<IndexerRegistry::IndexerRecord>> IndexerRegistry::runningIndexers()
{
    auto statement = TRY(m_index.database().prepare("SELECT pid, root, watching FROM indexers ORDER BY pid, root"));
    std::vector<IndexerRecord> records;
    while (TRY(statement.step())) {
        auto pid = static_cast<pid_t>(statement.integer(0));
        if (::kill(pid, 0) == 0 || errno == EPERM)
            records.push_back({ pid, statement.blob(1), statement.integer(2) != 0 });
    }
    return records;
}

std::optional<int64_t> IndexerRegistry::indexerLockHolder(const std::string& indexPath)
{
    struct stat lock { };
    if (::stat(indexerLockPath(indexPath).c_str(), &lock) != 0)
        return std::nullopt;
    // Lines such as "1: FLOCK  ADVISORY  WRITE 4242 fd:01:1234 0 EOF"; blocked waiters ("->") are not holders.
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return std::nullopt;
    std::optional<int64_t> holder;
    char line[256];
    while (!holder && std::fgets(line, sizeof line, locks)) {
        char kind[16], arrowOrAdvisory[16];
        long long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line, "%*d: %15s %15s %*s %lld %x:%x:%llu", kind, arrowOrAdvisory, &pid, &major, &minor, &inode) == 6
            && std::string_view(kind) == "FLOCK" && inode == lock.st_ino && major == ::major(lock.st_dev) && minor == ::minor(lock.st_dev) && pid > 0)
            holder = pid;
    }
    std::fclose(locks);
    return holder;
}

std::string IndexerRegistry::indexerLockPath(const std::string& indexPath)
{
    return parentFolder(indexPath) + "/indexer.lock";
}

std::string IndexerRegistry::syncRequestPath(const std::string& indexPath)
{
    return parentFolder(indexPath) + "/sync-request";
}

Status<> IndexerRegistry::markCaughtUp(int64_t pid, std::optional<int64_t> stamp)
{
    std::string context = "cannot answer in " + parentFolder(m_index.path());
    int fd = ::open(caughtUpPath(m_index.path(), pid).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(Error::fromErrno(errno, context));
    std::string record = caughtUpRecord(stamp.value_or(catchUpClock()));
    ssize_t written = ::pwrite(fd, record.data(), record.size(), 0);
    // A short write leaves errno as it was: it says only that the disk is full.
    int cause = written < 0 ? errno : ENOSPC;
    ::close(fd);
    if (written != static_cast<ssize_t>(record.size()))
        return fail(Error::fromErrno(cause, context));
    return Ok {};
}

int64_t IndexerRegistry::catchUpClock()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

std::optional<IndexerRegistry::CatchUpRequest> IndexerRegistry::requestCatchUp()
{
    // Stamped before the touch: the indexer answers with a time by which it had read every
    // event queued before it, the touch's included, so an answer at or after this stamp covers
    // every change made before the request.
    CatchUpRequest request { catchUpClock() };
    if (!touch(syncRequestPath(m_index.path())))
        return std::nullopt;
    return request;
}

bool IndexerRegistry::awaitCatchUp(int64_t pid, CatchUpRequest request, std::chrono::milliseconds patience)
{
    std::string answer = caughtUpPath(m_index.path(), pid);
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
