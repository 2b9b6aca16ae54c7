#include "base/Paths.h"
#include "search/BackgroundIndexer.h"
#include "search/FileIndex.h"
#include "search/IndexerRegistry.h"
#include "search/SearchFixture.h"
#include "search/WordSearch.h"
#include "support/Eventually.h"

#include <filesystem>
#include <fstream>
#include <latch>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nearkit::test {
namespace {

using BackgroundIndexerTest = SearchFixture;

TEST_F(BackgroundIndexerTest, WatchesTheHomeFolderAndRecordsThatItIsLive)
{
    auto early = put("notes/early.txt", "alpha");
    search::BackgroundIndexer indexer;
    indexer.start();
    ASSERT_TRUE(eventually([&] { return indexer.isWatching(); }));
    auto index = search::FileIndex::open(search::FileIndex::standardPath());
    ASSERT_TRUE(index);
    EXPECT_EQ(search::IndexerRegistry(*index).liveIndexerCovering(home()), ::getpid());
    EXPECT_EQ(search::IndexerRegistry(*index).liveIndexerCovering(home() + "/notes"), ::getpid());
    EXPECT_EQ(search::IndexerRegistry(*index).liveIndexerCovering(home() + "/.hidden"), std::nullopt);
    EXPECT_EQ(search::IndexerRegistry(*index).liveIndexerCovering("/elsewhere"), std::nullopt);
    EXPECT_TRUE(search::IndexerRegistry(*index).waitForIndexer(::getpid(), std::chrono::seconds(5)));

    // Changes reach the index through the watches, and a search right after a change sees it.
    auto late = put("notes/new folder/late.txt", "alpha beta");
    EXPECT_EQ(find("beta"), std::vector<std::string> { late });
    put("notes/early.txt", "gamma", 1800000000);
    EXPECT_EQ(find("gamma"), std::vector<std::string> { early });
    ::unlink(late.c_str());
    EXPECT_EQ(find("beta"), std::vector<std::string> {});
    std::filesystem::rename(home() + "/notes", home() + "/moved");
    EXPECT_EQ(find("gamma"), std::vector<std::string> { home() + "/moved/early.txt" });

    indexer.stop();
    EXPECT_EQ(search::IndexerRegistry(*index).liveIndexerCovering(home()), std::nullopt);
    indexer.stop();   // twice is harmless
}

TEST_F(BackgroundIndexerTest, AWaitEndsOnlyOnAWholeAnswerGivenAfterItsRequest)
{
    auto index = search::FileIndex::open(search::FileIndex::standardPath());
    ASSERT_TRUE(index);
    const int64_t pid = 4242;
    std::string answer = parentFolder(search::FileIndex::standardPath()) + "/caught-up-4242";
    // An answer older than the request, and one caught halfway through its writing.
    ASSERT_TRUE(search::IndexerRegistry(*index).markCaughtUp(pid, 1));
    EXPECT_FALSE(search::IndexerRegistry(*index).waitForIndexer(pid, std::chrono::milliseconds(50)));
    std::ofstream(answer) << "9000000000000000000 9000000000000000001\n";
    EXPECT_FALSE(search::IndexerRegistry(*index).waitForIndexer(pid, std::chrono::milliseconds(50)));

    // The answer is given only once the request has been made, and while its wait runs.
    auto request = search::IndexerRegistry(*index).requestCatchUp();
    ASSERT_TRUE(request);
    std::latch asked(1);
    std::jthread indexer([&] {
        asked.wait();
        auto own = search::FileIndex::open(search::FileIndex::standardPath());
        ASSERT_TRUE(own && search::IndexerRegistry(*own).markCaughtUp(pid));
    });
    asked.count_down();
    EXPECT_TRUE(search::IndexerRegistry(*index).awaitCatchUp(pid, *request, std::chrono::seconds(5)));
    // Nothing of it is left once the indexer withdraws.
    indexer.join();
    ASSERT_TRUE(search::IndexerRegistry(*index).forgetIndexer(pid));
    EXPECT_FALSE(std::filesystem::exists(answer));
}

// Runs `child` in a forked process inside a user namespace of its own whose inotify watch limit
// is `watches`, so that the limit is met without touching the machine's. The child's exit
// status, or nothing when such a namespace cannot be made here.
std::optional<int> withWatchLimit(int watches, const std::function<int()>& child)
{
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    pid_t pid = ::fork();
    if (pid == 0) {
        auto write = [](const char* path, const std::string& text) { return bool(std::ofstream(path) << text); };
        if (::unshare(CLONE_NEWUSER) != 0 || !write("/proc/self/setgroups", "deny")
            || !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") || !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")
            || !write("/proc/sys/user/max_inotify_watches", std::to_string(watches)))
            ::_exit(125);
        ::_exit(child());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 125)
        return WIFEXITED(status) ? std::nullopt : std::optional<int>(-1);
    return WEXITSTATUS(status);
}

TEST_F(BackgroundIndexerTest, WalksAgainAndClaimsNothingWhenTheWatchLimitIsMet)
{
    for (int i = 0; i < 20; ++i)
        put("many/folder-" + std::to_string(i) + "/early.txt", "alpha");
    auto outcome = withWatchLimit(8, [&] {
        search::BackgroundIndexer::Settings settings;
        settings.rewalkInterval = std::chrono::seconds(1);
        search::BackgroundIndexer indexer(std::move(settings));
        indexer.start();
        if (!eventually([&] { return indexer.hasWalkedOnce(); }))
            return 1;
        auto index = search::FileIndex::open(search::FileIndex::standardPath());
        if (!index || indexer.isWatching() || search::IndexerRegistry(*index).liveIndexerCovering(home()))
            return 2;   // it must not claim to keep the home folder fresh
        // What appears later is found by the next walk.
        put("many/folder-3/late.txt", "omega", std::nullopt);
        auto words = FileSearch::wordQuery(*FileSearch::queryWords("omega", std::nullopt), index->folding());
        bool found = eventually([&] {
            auto hits = search::findWords(*index, words, std::nullopt, 20);
            return hits && hits->size() == 1;
        });
        indexer.stop();
        return found ? 0 : 3;
    });
    if (!outcome)
        GTEST_SKIP() << "no user namespace with a watch limit of its own here";
    EXPECT_EQ(outcome, 0) << "1: no first walk, 2: claimed to watch, 3: the later file was not found";
}

// A first walk that could not write what it read (here another process keeps the index busy
// past the lock's patience) must not hand the roots to the watches: the index lacks what the walk
// lost, and searches that trusted it would answer without saying so.
TEST_F(BackgroundIndexerTest, AFailedFirstWalkLeavesSearchesWalkingAndSayingSo)
{
    put("notes/lost.txt", "apple");
    std::latch reading(1);
    std::latch mayRead(1);
    std::atomic<bool> first = true;
    search::BackgroundIndexer::Settings settings;
    settings.reader = [&](const std::string&) -> std::optional<std::string> {
        if (first.exchange(false)) {
            reading.count_down();
            mayRead.wait();
        }
        return "apple";
    };
    search::BackgroundIndexer indexer(std::move(settings));
    indexer.start();
    // The indexer has recorded itself and is inside its walk, where the write lock is taken next.
    reading.wait();
    auto writer = search::FileIndex::open(search::FileIndex::standardPath());
    ASSERT_TRUE(writer && writer->begin());
    mayRead.count_down();
    ASSERT_TRUE(eventually([&] { return indexer.hasWalkedOnce(); }));
    writer->rollback();

    auto index = search::FileIndex::open(search::FileIndex::standardPath());
    ASSERT_TRUE(index);
    EXPECT_EQ(search::IndexerRegistry(*index).liveIndexerCovering(home()), std::nullopt);
    // A search whose own walk is cut at once has only the index to go by, and says it is not whole.
    auto answer = FileSearch::Searcher({ std::chrono::milliseconds(0), FileSearch::kIndexerPatience })
                      .search("apple", std::nullopt, std::nullopt, 20);
    ASSERT_TRUE(answer) << answer.error().description;
    EXPECT_TRUE(answer->note.starts_with("The index of the folders searched is not complete yet (")) << answer->note;
    EXPECT_FALSE(indexer.isWatching());
    indexer.stop();
}

TEST_F(BackgroundIndexerTest, StopsPromptlyDuringTheFirstWalk)
{
    constexpr int kFiles = 2000;
    for (int i = 0; i < kFiles; ++i)
        put("bulk/" + std::to_string(i) + ".txt", "words " + std::to_string(i), std::nullopt);
    std::atomic<int> read = 0;
    std::latch reading(1);
    search::BackgroundIndexer::Settings settings;
    settings.reader = [&](const std::string& path) {
        if (++read == 1)
            reading.count_down();
        return search::standardContentReader()(path);
    };
    search::BackgroundIndexer indexer(std::move(settings));
    indexer.start();
    reading.wait();
    indexer.stop();
    // Stopped inside the one folder it was listing, not once the walk was done.
    EXPECT_LT(read.load(), kFiles);
    EXPECT_FALSE(indexer.isWatching());
}

}
}
