#include "base/Paths.h"
#include "search/Crawler.h"
#include "search/FileIndex.h"
#include "search/FileSearch.h"
#include "search/TermCache.h"
#include "search/WordSearch.h"
#include "support/Eventually.h"
#include "support/MinimalPdf.h"
#include "support/TempFolder.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <stop_token>
#include <thread>

namespace nearkit::search {
namespace {

using test::TempFolder;

std::vector<std::string> find(FileIndex& index, const std::string& query)
{
    auto found = findWords(index, FileSearch::wordQuery(*FileSearch::queryWords(query, std::nullopt), index.folding()), std::nullopt, 100);
    std::vector<std::string> paths;
    for (const auto& hit : found.value())
        paths.push_back(hit.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// SQLite's own check of each full-text table against what it indexes.
void expectFullTextIntact(FileIndex& index)
{
    for (const char* table : { "contents", "name_grams", "term_grams" }) {
        SCOPED_TRACE(table);
        std::string sql = std::string("INSERT INTO ") + table + "(" + table + ") VALUES('integrity-check')";
        EXPECT_TRUE(index.database().execute(sql.c_str()));
    }
}

// What the index holds, by path rather than by id: every item with its text's terms, and the
// terms table.
std::map<std::string, std::string> everything(FileIndex& index)
{
    std::map<std::string, std::string> rows;
    auto items = index.database().prepare("SELECT path, quote(modified), size, type, folded_name, "
                                          "(SELECT terms FROM contents WHERE rowid = items.id) FROM items");
    while (items->step().value())
        rows[items->blob(0)] = items->text(1) + " " + std::to_string(items->integer(2)) + " " + items->text(3) + " " + items->text(4) + " [" + items->text(5) + "]";
    auto terms = index.database().prepare("SELECT term FROM terms");
    while (terms->step().value())
        rows["term " + terms->text(0)] = "";
    return rows;
}

TEST(IndexWriting, ABatchKeepsOnlyTheLastStateOfEachItem)
{
    TempFolder folder;
    auto index = FileIndex::open(folder.path() + "/index.sqlite3");
    ASSERT_TRUE(index);
    ASSERT_TRUE(index->begin());
    ASSERT_TRUE(index->put({ "/h/notes.txt", 1, 1, "public.plain-text", std::string("alpha words") }));
    ASSERT_TRUE(index->put({ "/h/notes.txt", 2, 2, "public.plain-text", std::string("bravo words") }));
    ASSERT_TRUE(index->put({ "/h/gone", 1, 0, "public.folder", std::nullopt }));
    ASSERT_TRUE(index->put({ "/h/gone/inside.txt", 1, 1, "public.plain-text", std::string("charlie") }));
    ASSERT_TRUE(index->remove("/h/gone"));
    ASSERT_TRUE(index->put({ "/h/kept.txt", 3, 1, "public.plain-text", std::string("delta charlie") }));
    ASSERT_TRUE(index->put({ "/h/empty.txt", 3, 1, "public.plain-text", std::string("echo") }));
    ASSERT_TRUE(index->put({ "/h/empty.txt", 4, 0, "public.plain-text", std::nullopt }));
    ASSERT_TRUE(index->commit());

    const std::pair<const char*, std::vector<std::string>> cases[] = {
        { "alpha", {} },
        { "bravo", { "/h/notes.txt" } },
        { "words", { "/h/notes.txt" } },
        { "charlie", { "/h/kept.txt" } },
        { "inside", {} },
        { "echo", {} },
        { "empty", { "/h/empty.txt" } },
    };
    for (const auto& [query, expected] : cases) {
        SCOPED_TRACE(query);
        EXPECT_EQ(find(*index, query), expected);
    }
    expectFullTextIntact(*index);

    // A batch rolled back leaves no trace, and the same terms are written by the next one.
    ASSERT_TRUE(index->begin());
    ASSERT_TRUE(index->put({ "/h/later.txt", 5, 1, "public.plain-text", std::string("foxtrot") }));
    index->rollback();
    ASSERT_TRUE(index->begin());
    ASSERT_TRUE(index->put({ "/h/again.txt", 5, 1, "public.plain-text", std::string("foxtrot") }));
    ASSERT_TRUE(index->commit());
    EXPECT_EQ(find(*index, "foxtrot"), std::vector<std::string> { "/h/again.txt" });
    EXPECT_EQ(find(*index, "oxtro"), std::vector<std::string> { "/h/again.txt" }) << "the term's trigrams were written";
    expectFullTextIntact(*index);
}

TEST(IndexWriting, TheTermCacheNeverClaimsATermItWasNotGiven)
{
    TermCache cache;
    EXPECT_FALSE(cache.insert("alpha"));
    EXPECT_TRUE(cache.insert("alpha"));
    std::string longest(TermCache::kLongestTerm, 'x');
    EXPECT_FALSE(cache.insert(longest));
    EXPECT_TRUE(cache.insert(longest));
    std::string tooLong(TermCache::kLongestTerm + 1, 'x');
    EXPECT_FALSE(cache.insert(tooLong));
    EXPECT_FALSE(cache.insert(tooLong)) << "kept nowhere";
    EXPECT_FALSE(cache.insert(""));

    // Two terms that share a slot take it from each other.
    std::string first = "t0", second;
    auto slot = [](const std::string& term) { return std::hash<std::string_view> {}(term) & (TermCache::kSlots - 1); };
    for (int i = 1; second.empty(); ++i) {
        if (slot("t" + std::to_string(i)) == slot(first))
            second = "t" + std::to_string(i);
    }
    EXPECT_FALSE(cache.insert(first));
    EXPECT_FALSE(cache.insert(second));
    EXPECT_FALSE(cache.insert(first));
    EXPECT_TRUE(cache.insert(first));

    cache.clear();
    EXPECT_FALSE(cache.insert("alpha"));
}

void write(const std::string& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A tree of many small files of several kinds and encodings, some without text, in nested folders.
void makeTree(const std::string& root, int files)
{
    const char* words[] = { "tax", "résumé", "보고서", "planet", "NAÏVE", "q1", "2024", "import", "zeta", "alphabet" };
    for (int i = 0; i < files; ++i) {
        std::string folder = root + "/f" + std::to_string(i % 7) + (i % 3 ? "/sub" + std::to_string(i % 5) : "");
        makeFolders(folder);
        std::string text;
        for (int w = 0; w <= i % 9; ++w)
            text += std::string(words[(i * 7 + w * 3) % std::size(words)]) + (w % 2 ? "\n" : " ") + std::to_string(i % 13) + " ";
        switch (i % 6) {
        case 0: write(folder + "/report-" + std::to_string(i) + ".pdf", test::minimalPdf({ text })); break;
        case 1: write(folder + "/photo-" + std::to_string(i) + ".jpg", "not really a picture"); break;
        case 2: write(folder + "/latin1-" + std::to_string(i) + ".txt", "caf\xe9 " + std::to_string(i)); break;
        case 3: write(folder + "/empty-" + std::to_string(i) + ".txt", ""); break;
        default: write(folder + "/note-" + std::to_string(i) + ".md", text); break;
        }
    }
}

// The second thread reads ahead of the writer, and what it stores is exactly what a walk that
// reads on its own thread stores; a walk stopped halfway leaves an intact index that the next
// walk completes the same way.
TEST(IndexWriting, ReadingOnASecondThreadStoresWhatOneThreadStores)
{
    TempFolder folder;
    std::string tree = folder.path() + "/tree";
    makeTree(tree, 1500);

    auto walked = [&](const std::string& name, Crawler::Reading reading, int stopAfterFolders) {
        auto index = FileIndex::open(folder.path() + "/" + name + "/index.sqlite3");
        EXPECT_TRUE(index);
        std::stop_source stop;
        {
            Crawler crawler(*index, standardContentReader(), reading);
            int folders = 0;
            crawler.setFolderObserver([&](const std::string&) {
                if (++folders == stopAfterFolders)
                    stop.request_stop();
            });
            auto outcome = crawler.walk(tree, std::nullopt, stop.get_token());
            EXPECT_TRUE(outcome);
            EXPECT_EQ(*outcome, stopAfterFolders > 0 ? Crawler::Outcome::Interrupted : Crawler::Outcome::Complete);
            expectFullTextIntact(*index);
            if (stopAfterFolders > 0) {
                EXPECT_GT(everything(*index).size(), 1u) << "what was read before the stop is stored";
                EXPECT_EQ(crawler.walk(tree, std::nullopt, {}).valueOr(Crawler::Outcome::Interrupted), Crawler::Outcome::Complete);
            }
        }
        return everything(*index);
    };
    auto expected = walked("one", Crawler::Reading::OnWalkingThread, 0);
    EXPECT_GT(expected.size(), 1500u);
    EXPECT_EQ(walked("two", Crawler::Reading::OnSecondThread, 0), expected);
    EXPECT_EQ(walked("stopped", Crawler::Reading::OnSecondThread, 12), expected);
}

// The second thread may finish the last files while the walk still lists folders: those files
// are stored like the others.
TEST(IndexWriting, WhatTheSecondThreadReadWhileTheWalkWentOnIsStored)
{
    TempFolder folder;
    std::string tree = folder.path() + "/tree";
    std::filesystem::create_directories(tree + "/empty");
    std::ofstream(tree + "/early.txt") << "alpha";
    std::ofstream(tree + "/other.txt") << "alpha";
    auto index = FileIndex::open(folder.path() + "/index/index.sqlite3");
    ASSERT_TRUE(index);

    std::atomic<int> readsBegun = 0;
    ContentReader reader = [&](const std::string& path) {
        ++readsBegun;
        return standardContentReader()(path);
    };
    Crawler crawler(*index, reader, Crawler::Reading::OnSecondThread);
    crawler.setFolderObserver([&](const std::string& listed) {
        if (listed != tree + "/empty")
            return;
        // The second thread reads one file at a time: once the second read has begun, the first
        // file read waits to be taken.
        ASSERT_TRUE(test::eventually([&] { return readsBegun == 2; }));
    });
    EXPECT_EQ(crawler.walk(tree, std::nullopt, {}).valueOr(Crawler::Outcome::Interrupted), Crawler::Outcome::Complete);
    EXPECT_EQ(find(*index, "alpha"), (std::vector<std::string> { tree + "/early.txt", tree + "/other.txt" }));
}

}
}
