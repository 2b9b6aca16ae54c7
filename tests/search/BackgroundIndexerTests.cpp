#include "search/BackgroundIndexer.h"
#include "search/FileIndex.h"
#include "search/SearchFixture.h"

#include <thread>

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
    EXPECT_TRUE(index->isCoveredByLiveIndexer(home()));
    EXPECT_TRUE(index->isCoveredByLiveIndexer(home() + "/notes"));
    EXPECT_FALSE(index->isCoveredByLiveIndexer(home() + "/.hidden"));
    EXPECT_FALSE(index->isCoveredByLiveIndexer("/elsewhere"));

    // Changes reach the index through the watches alone: the search does not walk.
    auto late = put("notes/new folder/late.txt", "alpha beta");
    EXPECT_TRUE(eventually([&] { return find("beta") == std::vector<std::string> { late }; }));
    put("notes/early.txt", "gamma", 1800000000);
    EXPECT_TRUE(eventually([&] { return find("gamma") == std::vector<std::string> { early }; }));
    ::unlink(late.c_str());
    EXPECT_TRUE(eventually([&] { return find("beta").empty(); }));

    indexer.stop();
    EXPECT_FALSE(index->isCoveredByLiveIndexer(home()));
    indexer.stop();   // twice is harmless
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
