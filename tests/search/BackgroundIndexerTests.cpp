#include "base/Paths.h"
#include "search/BackgroundIndexer.h"
#include "search/FileIndex.h"
#include "search/SearchFixture.h"

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace nearkit::test {
namespace {

class BackgroundIndexerTest : public SearchFixture {
protected:
    // Polls until `done` holds or five seconds pass.
    static bool eventually(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500; ++i) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
};

TEST_F(BackgroundIndexerTest, WatchesTheHomeFolderAndRecordsThatItIsLive)
{
    auto early = put("notes/early.txt", "alpha");
    search::BackgroundIndexer indexer;
    indexer.start();
    ASSERT_TRUE(eventually([&] { return indexer.isWatching(); }));
    auto index = search::FileIndex::open(search::FileIndex::standardPath());
    ASSERT_TRUE(index);
    EXPECT_EQ(index->liveIndexerCovering(home()), ::getpid());
    EXPECT_EQ(index->liveIndexerCovering(home() + "/notes"), ::getpid());
    EXPECT_EQ(index->liveIndexerCovering(home() + "/.hidden"), std::nullopt);
    EXPECT_EQ(index->liveIndexerCovering("/elsewhere"), std::nullopt);
    EXPECT_TRUE(index->waitForIndexer(::getpid(), std::chrono::seconds(5)));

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
    EXPECT_EQ(index->liveIndexerCovering(home()), std::nullopt);
    indexer.stop();   // twice is harmless
}

TEST_F(BackgroundIndexerTest, AWaitEndsOnlyOnAWholeAnswerGivenAfterItsRequest)
{
    auto index = search::FileIndex::open(search::FileIndex::standardPath());
    ASSERT_TRUE(index);
    const int64_t pid = 4242;
    std::string answer = parentFolder(search::FileIndex::standardPath()) + "/caught-up-4242";
    // An answer older than the request, and one caught halfway through its writing.
    ASSERT_TRUE(index->markCaughtUp(pid, 1));
    EXPECT_FALSE(index->waitForIndexer(pid, std::chrono::milliseconds(50)));
    std::ofstream(answer) << "9000000000000000000 9000000000000000001\n";
    EXPECT_FALSE(index->waitForIndexer(pid, std::chrono::milliseconds(50)));

    std::jthread indexer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto own = search::FileIndex::open(search::FileIndex::standardPath());
        ASSERT_TRUE(own && own->markCaughtUp(pid));
    });
    EXPECT_TRUE(index->waitForIndexer(pid, std::chrono::seconds(5)));
    // Nothing of it is left once the indexer withdraws.
    indexer.join();
    ASSERT_TRUE(index->forgetIndexer(pid));
    EXPECT_FALSE(std::filesystem::exists(answer));
}

TEST_F(BackgroundIndexerTest, StopsPromptlyDuringTheFirstWalk)
{
    for (int i = 0; i < 2000; ++i)
        put("bulk/" + std::to_string(i) + ".txt", "words " + std::to_string(i), std::nullopt);
    search::BackgroundIndexer indexer;
    auto started = SteadyClock::now();
    indexer.start();
    indexer.stop();
    EXPECT_LT(SteadyClock::now() - started, std::chrono::seconds(2));
    EXPECT_FALSE(indexer.isWatching());
}

}
}
