#include "ServerHarness.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include "base/Paths.h"
#include "wrap/sqlite/Sqlite.h"

#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <sys/stat.h>

namespace nearkit::test {
namespace {

using Entry = mcp::UsageLog::Entry;

WallClock::time_point at(double secondsSince2001) { return fromSecondsSince2001(secondsSince2001); }

// A usage log over a store in a temporary folder, with a clock the test sets.
struct LogFixture {
    TempFolder folder;
    mcp::DefaultsStore store { folder.file("nearkit/defaults.sqlite3") };
    double clock = 800000000.5;
    mcp::UsageLog log { store, [this] { return at(clock); } };
};

// What a server records through, over the same store as the fixture's log.
struct Recording {
    explicit Recording(const std::string& storePath) : defaults(storePath) { }
    mcp::DefaultsThread defaults;
    mcp::UsageRecorder recorder { defaults, [] { return WallClock::now(); } };
};

TEST(UsageLog, DecodesOnlyWellFormedMaps)
{
    struct Case {
        const char* name;
        std::string data;
        mcp::UsageLog::Map expected;
    } cases[] = {
        { "two clients", R"({"a":{"lastSeen":1.5,"calls":3,"errors":1},"A":{"lastSeen":2,"calls":0,"errors":0}})",
            { { "a", Entry { at(1.5), 3, 1 } }, { "A", Entry { at(2), 0, 0 } } } },
        { "extra members ignored", R"({"a":{"lastSeen":1,"calls":1,"errors":0,"x":true}})", { { "a", Entry { at(1), 1, 0 } } } },
        { "integral float counts", R"({"a":{"lastSeen":1,"calls":2.0,"errors":0}})", { { "a", Entry { at(1), 2, 0 } } } },
        { "one entry without errors spoils all", R"({"a":{"lastSeen":1,"calls":1,"errors":0},"b":{"lastSeen":1,"calls":1}})", {} },
        { "fractional count", R"({"a":{"lastSeen":1,"calls":1.5,"errors":0}})", {} },
        { "text date", R"({"a":{"lastSeen":"today","calls":1,"errors":0}})", {} },
        { "not an object", R"([1])", {} },
        { "not JSON", "garbage", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mcp::UsageLog::decode(c.data), c.expected);
    }
}

TEST(UsageLog, StoresSecondsSince2001WithFraction)
{
    mcp::UsageLog::Map map { { "x", Entry { at(786000000.25), 4, 2 } } };
    EXPECT_EQ(mcp::UsageLog::encode(map), R"({"x":{"calls":4,"errors":2,"lastSeen":786000000.25}})");
    EXPECT_EQ(mcp::UsageLog::decode(mcp::UsageLog::encode(map)), map);
}

TEST(UsageLog, CountsConnectionsCallsAndErrors)
{
    LogFixture fixture;
    auto& log = fixture.log;
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(fileKind(fixture.store.path()), FileKind::Missing) << "reading writes nothing";

    ASSERT_TRUE(log.recordConnection("Claude Code"));
    EXPECT_EQ(log.entries().at("Claude Code"), (Entry { at(800000000.5), 0, 0 }));
    fixture.clock += 10;
    ASSERT_TRUE(log.recordCall("Claude Code", true));
    ASSERT_TRUE(log.recordCall("Claude Code", false));
    ASSERT_TRUE(log.recordCall("claude code", true));
    EXPECT_EQ(log.entries().at("Claude Code"), (Entry { at(800000010.5), 2, 1 }));
    EXPECT_EQ(log.entries().at("claude code"), (Entry { at(800000010.5), 1, 0 }));
}

TEST(UsageLog, MalformedStoredMapIsReplacedByTheNextUpdate)
{
    LogFixture fixture;
    ASSERT_TRUE(fixture.log.recordCall("old", true));
    ASSERT_TRUE(fixture.store.updateData(mcp::UsageLog::kDefaultsKey, [](auto) {
        return std::optional<std::string>(R"({"old":{"lastSeen":1,"calls":5}})");
    }));
    EXPECT_TRUE(fixture.log.entries().empty());
    ASSERT_TRUE(fixture.log.recordCall("new", false));
    EXPECT_EQ(fixture.log.entries(), (mcp::UsageLog::Map { { "new", Entry { at(800000000.5), 1, 1 } } }));
}

TEST(UsageLog, ValueOfAnotherStorageClassReadsAsNothing)
{
    LogFixture fixture;
    ASSERT_TRUE(fixture.log.recordConnection("a"));
    auto database = sqlite::Database::open(fixture.store.path(), sqlite::OpenMode::ReadWriteCreate);
    ASSERT_TRUE(database);
    ASSERT_TRUE(database->execute("UPDATE defaults SET value = CAST(value AS TEXT)"));
    EXPECT_TRUE(fixture.log.entries().empty());
}

TEST(UsageLog, ServerRecordsWhatEndsWithAnAnswer)
{
    LogFixture fixture;
    {
        Recording recording(fixture.store.path());
        ServerHarness server({}, &recording.recorder);
        server.send(R"({"id":1,"method":"tools/call","params":{"name":"local_summarize"}})");
        server.answer();
        server.send(R"({"id":2,"method":"initialize","params":{"clientInfo":{"name":"cursor"}}})");
        server.answer();
        server.send(R"({"id":3,"method":"tools/call","params":{"name":"local_extract_text","arguments":{"path":"1"}}})");
        server.answer();
        // Cancelled: not counted.
        server.gates().close("never");
        server.send(R"({"id":4,"method":"tools/call","params":{"name":"local_extract_text","arguments":{"path":"never"}}})");
        server.send(R"({"method":"notifications/cancelled","params":{"requestId":4}})");
        // The name current when the call ends is the one recorded.
        server.gates().close("slow");
        server.send(R"({"id":5,"method":"tools/call","params":{"name":"local_extract_text","arguments":{"path":"slow"}}})");
        server.send(R"({"id":6,"method":"initialize","params":{"clientInfo":{"name":"late"}}})");
        server.answer();
        server.gates().open("slow");
        server.answer();
    }
    auto entries = fixture.log.entries();
    EXPECT_EQ(entries.at("unknown").calls, 1);
    EXPECT_EQ(entries.at("unknown").errors, 1);
    EXPECT_EQ(entries.at("cursor").calls, 1);
    EXPECT_EQ(entries.at("cursor").errors, 0);
    EXPECT_EQ(entries.at("late").calls, 1);
}

TEST(UsageLog, UnusableStoreNeverDisturbsToolCalls)
{
    TempFolder folder;
    folder.write("blocked", "a file where the folder should be");
    struct Case {
        const char* name;
        std::string storePath;
    } cases[] = {
        { "folder is a file", folder.file("blocked/nearkit/defaults.sqlite3") },
        { "corrupt database", folder.write("corrupt.sqlite3", std::string(8192, 'z')) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recording recording(c.storePath);
        ServerHarness server({}, &recording.recorder);
        server.send(R"({"id":1,"method":"initialize"})");
        EXPECT_NE(server.answer(), std::nullopt);
        server.send(R"({"id":2,"method":"tools/call","params":{"name":"local_extract_text","arguments":{"path":"1"}}})");
        EXPECT_NE(server.answer()->find("passed 1"), std::string::npos);
        recording.defaults.flush();
        mcp::DefaultsStore store(c.storePath);
        EXPECT_TRUE(mcp::UsageLog(store, [] { return WallClock::now(); }).entries().empty());
    }
}

// A count the store refuses, because another process kept it locked past the time-out, was
// dropped without a word. It waits for the next write instead, and what is still refused when
// the recorder finishes is told as lost.
TEST(UsageLog, CountsRefusedByALockedStoreAreWrittenOnceItIsFree)
{
    LogFixture fixture;
    ASSERT_TRUE(fixture.log.recordConnection("a"));
    auto holder = sqlite::Database::open(fixture.store.path(), sqlite::OpenMode::ReadWriteCreate);
    ASSERT_TRUE(holder);
    std::optional<sqlite::Transaction> writeLock = sqlite::Transaction::beginImmediate(*holder).value();

    // The time-out only says how soon the refusal comes: the lock stays until the test lets it go.
    mcp::DefaultsThread defaults(fixture.store.path(), std::chrono::milliseconds(10));
    mcp::UsageRecorder recorder(defaults, [] { return WallClock::now(); });
    recorder.recordCall("a", true);
    recorder.recordCall("b", false);
    EXPECT_FALSE(recorder.finish()) << "the counts were written through a held lock";
    auto refused = fixture.log.entries();
    EXPECT_EQ(refused.at("a").calls, 0);
    EXPECT_EQ(refused.count("b"), 0u);

    writeLock.reset();
    recorder.recordCall("a", true);
    EXPECT_TRUE(recorder.finish());
    auto entries = fixture.log.entries();
    EXPECT_EQ(entries.at("a").calls, 2);
    EXPECT_EQ(entries.at("a").errors, 0);
    EXPECT_EQ(entries.at("b").calls, 1);
    EXPECT_EQ(entries.at("b").errors, 1);
}

// Processes that open a new store at the same moment met in SQLite's switch to WAL, which gives
// up at once rather than wait; the count that opened the store was lost (one run in five of the
// test below). Connections on threads meet the same way, far more often. The writers wait for
// each other's locks for as long as it takes: the store's own time-out is a bound on how long
// another process may hold it, and a disk that takes seconds to flush the new store's first
// write would otherwise end the wait before the lock is free.
TEST(UsageLog, StoresOpenedAtTheSameMomentLoseNoCount)
{
    constexpr int kRounds = 20;
    constexpr int kWriters = 8;
    constexpr auto kAsLongAsItTakes = std::chrono::minutes(10);
    for (int round = 0; round < kRounds; ++round) {
        TempFolder folder;
        std::string path = folder.file("nearkit/defaults.sqlite3");
        std::latch start(kWriters);
        std::vector<std::thread> writers;
        for (int i = 0; i < kWriters; ++i) {
            writers.emplace_back([&] {
                mcp::DefaultsStore store(path, kAsLongAsItTakes);
                start.arrive_and_wait();
                auto written = mcp::UsageLog(store, [] { return WallClock::now(); }).recordCall("x", true);
                EXPECT_TRUE(written) << written.error().description;
            });
        }
        for (auto& writer : writers)
            writer.join();
        mcp::DefaultsStore store(path);
        auto entries = mcp::UsageLog(store, [] { return WallClock::now(); }).entries();
        ASSERT_EQ(entries.count("x"), 1u) << "round " << round;
        ASSERT_EQ(entries.at("x").calls, kWriters) << "round " << round;
    }
}

// The old server wrote each count on its main thread and waited out the store's busy time-out
// (10 s) before every answer that counted.
TEST(UsageLog, AnswersAndPingsDoNotWaitForALockedStore)
{
    TempFolder home;
    std::string storePath = home.file("config/nearkit/defaults.sqlite3");
    {
        mcp::DefaultsStore store(storePath);
        ASSERT_TRUE(mcp::UsageLog(store, [] { return WallClock::now(); }).recordConnection("earlier"));
    }
    auto holder = sqlite::Database::open(storePath, sqlite::OpenMode::ReadWriteCreate);
    ASSERT_TRUE(holder);
    std::optional<sqlite::Transaction> writeLock = sqlite::Transaction::beginImmediate(*holder).value();

    ChildProcess server({ nearkitExecutable(), "--mcp" }, { { "HOME", home.path() }, { "XDG_CONFIG_HOME", home.file("config") } });
    const char* requests[] = {
        R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"held"}}})",
        R"({"id":2,"method":"tools/call","params":{"name":"local_summarize"}})",
        R"({"id":3,"method":"ping"})",
        R"({"id":4,"method":"tools/call","params":{"name":"local_summarize"}})",
        R"({"id":5,"method":"ping"})",
    };
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        ASSERT_TRUE(server.write(std::string(request) + "\n"));
        EXPECT_NE(server.readLine(3s), std::nullopt) << "the answer waited for the store";
    }

    // Once the lock is gone, counts are written again, the last ones before the process ends.
    writeLock.reset();
    ASSERT_TRUE(server.write(R"({"id":6,"method":"tools/call","params":{"name":"local_summarize"}})" "\n"));
    EXPECT_NE(server.readLine(3s), std::nullopt);
    server.closeInput();
    EXPECT_EQ(server.wait(), 0);
    mcp::DefaultsStore store(storePath);
    auto entries = mcp::UsageLog(store, [] { return WallClock::now(); }).entries();
    ASSERT_EQ(entries.count("held"), 1u);
    EXPECT_GE(entries.at("held").calls, 1);
    EXPECT_EQ(entries.at("held").errors, entries.at("held").calls);
    EXPECT_EQ(entries.count("earlier"), 1u);
}

TEST(UsageLog, ConcurrentServerProcessesLoseNoCount)
{
    TempFolder home;
    constexpr int kProcesses = 4;
    constexpr int kCalls = 100;
    std::string requests;
    for (int i = 0; i < kCalls; ++i)
        requests += R"({"id":)" + std::to_string(i) + R"(,"method":"tools/call","params":{"name":"local_summarize"}})" "\n";

    std::vector<std::unique_ptr<ChildProcess>> servers;
    for (int i = 0; i < kProcesses; ++i)
        servers.push_back(std::make_unique<ChildProcess>(std::vector<std::string> { nearkitExecutable(), "--mcp" },
            std::map<std::string, std::string> { { "HOME", home.path() }, { "XDG_CONFIG_HOME", home.file("config") } }));
    for (auto& server : servers)
        ASSERT_TRUE(server->write(requests));
    for (auto& server : servers) {
        server->closeInput();
        server->readRemaining();
        EXPECT_EQ(server->wait(), 0);
    }
    mcp::DefaultsStore store(home.file("config/nearkit/defaults.sqlite3"));
    mcp::UsageLog log(store, [] { return WallClock::now(); });
    auto entries = log.entries();
    ASSERT_EQ(entries.count("unknown"), 1u);
    EXPECT_EQ(entries.at("unknown").calls, kProcesses * kCalls);
    EXPECT_EQ(entries.at("unknown").errors, kProcesses * kCalls);
}

}
}
