// Several processes over one index: servers searching, servers and the tray app indexing.
#include "base/Paths.h"
#include "search/BackgroundIndexer.h"
#include "search/FileIndex.h"
#include "search/SearchFixture.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"

#include <algorithm>
#include <csignal>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace nearkit::test {
namespace {

using Paths = std::vector<std::string>;

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (!line.empty()) {
        size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return out;
}

bool isNote(const std::string& piece) { return !piece.starts_with("/"); }

// For events of an indexer at the lowest CPU priority: a machine whose cores are all busy gives
// it a sliver of one.
constexpr std::chrono::milliseconds kLowestPriorityPatience = 600s;

class IndexSharingTest : public SearchFixture {
protected:
    // A helper process over this test's HOME (see SearchHelper.cpp).
    std::unique_ptr<ChildProcess> helper(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), NEARKIT_SEARCH_HELPER);
        return std::make_unique<ChildProcess>(arguments, std::map<std::string, std::string> { { "HOME", home() }, { "XDG_CACHE_HOME", "" } });
    }

    // The answer of a `search` helper: paths, then the note if there is one.
    static std::vector<std::string> ask(ChildProcess& searcher, const std::string& query, const std::string& folder = {})
    {
        searcher.write(query + (folder.empty() ? "" : "\t" + folder) + "\n");
        auto line = searcher.readLine(60s);
        return line ? split(*line) : std::vector<std::string> { "no answer" };
    }

    // The processes that hold a live indexer's record now.
    static std::set<int64_t> liveIndexers()
    {
        std::set<int64_t> pids;
        auto index = search::FileIndex::open(search::FileIndex::standardPath());
        if (!index)
            return pids;
        auto rows = index->database().prepare("SELECT DISTINCT pid FROM indexers");
        while (rows && rows->step().valueOr(false)) {
            auto pid = static_cast<pid_t>(rows->integer(0));
            if (::kill(pid, 0) == 0)
                pids.insert(pid);
        }
        return pids;
    }
};

TEST_F(IndexSharingTest, ASearchSeesTheChangeJustBeforeItWhileOthersSearch)
{
    put("filler/some.txt", "filler words");
    search::BackgroundIndexer indexer;
    indexer.start();
    // At the lowest priority beside a loaded machine, the first walk may take minutes.
    ASSERT_TRUE(eventually([&] { return indexer.isWatching(); }, kLowestPriorityPatience));
    // The servers of other AI apps, keeping the live indexer answering requests to catch up.
    std::vector<std::unique_ptr<ChildProcess>> others;
    for (int i = 0; i < 6; ++i)
        others.push_back(helper({ "busy", "filler" }));

    // A search whose catch-up and walk both outlast its cap (a machine running the whole
    // suite under the sanitizers) answers from the index as it stands and says so: that is
    // honest, if rare. An answer that is wrong and says nothing is the fault.
    int stale = 0;
    int noted = 0;
    auto check = [&](const Paths& found, const Paths& expected) {
        if (found == expected)
            return;
        if (!found.empty() && isNote(found.back()))
            ++noted;
        else
            ++stale;
    };
    // A hundred rounds at least, however slow the machine; more while time allows.
    int rounds = 0;
    Deadline deadline(8s);
    for (; rounds < 300 && (rounds < 100 || !deadline.passed()); ++rounds) {
        std::string word = "needle" + std::to_string(rounds);
        auto path = put("probes/" + word + ".txt", word, std::nullopt);
        check(find(word), Paths { path });
        ::unlink(path.c_str());
        check(find(word), Paths {});
    }
    indexer.stop();
    EXPECT_EQ(stale, 0) << "of " << rounds << " rounds";
    EXPECT_LE(noted, rounds / 10) << "of " << rounds << " rounds";
}

TEST_F(IndexSharingTest, OneProcessIndexesAtATimeAndAKilledOneHandsOver)
{
    Paths expected;
    for (int i = 0; i < 60; ++i)
        expected.push_back(put("tree/" + std::to_string(i % 12) + "/deeper/" + std::to_string(i) + ".txt", "common words " + std::to_string(i)));
    std::sort(expected.begin(), expected.end());
    // Two servers whose walks are cut at once: each says so, and goes on indexing in the
    // background when no one else does. On a quick machine the first one's indexer may have read
    // the small tree and be watching it before the second asks: that answer is whole.
    auto first = helper({ "search", "0" });
    auto second = helper({ "search", "0" });
    for (auto* server : { first.get(), second.get() }) {
        auto answer = ask(*server, "common");
        ASSERT_FALSE(answer.empty());
        if (!isNote(answer.back())) {
            std::sort(answer.begin(), answer.end());
            EXPECT_EQ(answer, expected) << "an answer without the note misses files";
            continue;
        }
        EXPECT_TRUE(answer.back().starts_with("The index of the folders searched is not complete yet (")) << answer.back();
        EXPECT_TRUE(answer.back().ends_with("% of them read so far), so some files may be missing: search again in a minute."));
    }
    std::set<int64_t> holders;
    ASSERT_TRUE(eventually([&] { return !(holders = liveIndexers()).empty(); }));
    ASSERT_EQ(holders.size(), 1u);
    pid_t holder = static_cast<pid_t>(*holders.begin());
    ASSERT_TRUE(holder == first->pid() || holder == second->pid());

    // The tray app's indexer waits its turn too; killed mid-work, the holder hands over.
    search::BackgroundIndexer tray;
    tray.start();
    auto& victim = holder == first->pid() ? *first : *second;
    auto& survivor = holder == first->pid() ? *second : *first;
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    EXPECT_EQ(victim.wait(), -SIGKILL);   // reaped: a zombie would still look alive
    bool single = true;
    ASSERT_TRUE(eventually([&] {
        auto live = liveIndexers();
        single = single && live.size() <= 1;
        return live.size() == 1 && !live.contains(holder) && (tray.isWatching() || !tray.isIndexing());
    }));
    EXPECT_TRUE(single) << "two processes indexed at once";

    auto index = search::FileIndex::open(search::FileIndex::standardPath());
    ASSERT_TRUE(index);
    auto check = index->database().prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check && check->step().valueOr(false));
    EXPECT_EQ(check->text(0), "ok");

    // Once the new indexer has read everything, the answer is whole and says nothing more.
    Paths answer;
    ASSERT_TRUE(eventually([&] {
        answer = ask(survivor, "common");
        return std::none_of(answer.begin(), answer.end(), isNote);
    }, kLowestPriorityPatience)) << answer.back();
    std::sort(answer.begin(), answer.end());
    EXPECT_EQ(answer, expected);
    survivor.closeInput();
    EXPECT_EQ(survivor.wait(), 0);
}

TEST_F(IndexSharingTest, AFullDiskAnswersFromTheIndexAndSaysWhy)
{
    auto old = put("notes/old.txt", "apple pie");
    auto server = helper({ "search", "2000" });
    // Twice, so that the server keeps a connection open, as one that searched before has.
    ASSERT_EQ(ask(*server, "apple"), Paths { old });
    ASSERT_EQ(ask(*server, "apple"), Paths { old });
    // Nothing more can be written, as on a full disk.
    struct rlimit none { 0, 0 };
    ASSERT_EQ(::prlimit(server->pid(), RLIMIT_FSIZE, &none, nullptr), 0);
    put("notes/new.txt", "apple tart");
    // A real full disk is "the disk is full"; the file-size limit makes SQLite's writes fail
    // outright, which it reports as an I/O error.
    auto answer = ask(*server, "apple");
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer.front(), old);
    EXPECT_TRUE(answer.back().starts_with("The index could not be updated (")) << answer.back();
    EXPECT_TRUE(answer.back().ends_with("), so files changed since it last was may be missing or out of date.")) << answer.back();
}

TEST_F(IndexSharingTest, ASearchWaitsForAnotherWriterNoLongerThanItsCap)
{
    auto old = put("notes/old.txt", "apple pie");
    auto server = helper({ "search", "300" });
    // A loaded machine may cut the first walks at the cap; once one finishes, the index is whole.
    Paths first;
    ASSERT_TRUE(eventually([&] {
        first = ask(*server, "apple");
        return std::none_of(first.begin(), first.end(), isNote);
    })) << first.back();
    ASSERT_EQ(first, Paths { old });
    auto index = search::FileIndex::open(search::FileIndex::standardPath());
    ASSERT_TRUE(index && index->begin());   // holds the write lock
    put("notes/new.txt", "apple tart");
    auto started = SteadyClock::now();
    auto answer = ask(*server, "apple");
    // The walk could not write: the index as it stands, and the line that says so. Without the
    // cap the wait would be the busy time-out of ten seconds.
    EXPECT_LT(SteadyClock::now() - started, 5s);
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer.front(), old);
    EXPECT_TRUE(isNote(answer.back())) << answer.back();
    index->rollback();
    // Once the writer is gone the new file is found. The answer that left the note started the
    // server's own indexer, which a loaded machine may leave behind a few answers that say so.
    Paths complete;
    EXPECT_TRUE(eventually([&] {
        complete = ask(*server, "apple");
        return std::none_of(complete.begin(), complete.end(), isNote);
    }));
    std::sort(complete.begin(), complete.end());
    EXPECT_EQ(complete, (Paths { home() + "/notes/new.txt", old }));
}

TEST_F(IndexSharingTest, AFileBeingReadHoldsNoSearchUp)
{
    // A file whose reading never ends, while searches of another folder of the same index need
    // to write what changed there. Were the reader holding the index's write lock, each search
    // would wait out its cap and answer with a note; the cap is long only so that a loaded
    // machine finishes its own walk within it.
    put("held/endless.txt", "never read to the end");
    auto tray = helper({ "index", "held" });
    // Told by two threads, in either order.
    std::set<std::optional<std::string>> told { tray->readLine(kLowestPriorityPatience), tray->readLine(kLowestPriorityPatience) };
    ASSERT_EQ(told, (std::set<std::optional<std::string>> { "indexing", "reading" }));
    auto server = helper({ "search", "60000" });
    for (int i = 0; i < 5; ++i) {
        auto path = put("quick/" + std::to_string(i) + ".txt", "quick" + std::to_string(i));
        auto answer = ask(*server, "quick" + std::to_string(i), home() + "/quick");
        ASSERT_EQ(answer, Paths { path });
    }
}

}
}
