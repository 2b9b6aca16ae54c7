#include "search/FileIndex.h"
#include "search/IndexerRegistry.h"
#include "search/SearchFixture.h"
#include "support/Eventually.h"
#include "support/MinimalPdf.h"

#include "base/Paths.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace nearkit::test {
namespace {

using Paths = std::vector<std::string>;
const std::string kNotAccepted = "The file index did not accept the query.";

class FileSearchTest : public SearchFixture { };

TEST_F(FileSearchTest, FindsWordsInNamesAndContents)
{
    auto syntax = put("docs/syntax.txt", "The Syntax guide, chapter one.", 1000);
    auto resume = put("docs/Résumé.txt", "curriculum vitae", 2000);
    auto korean = put("docs/korean.txt", "분기 보고서를 제출했습니다", 3000);
    auto report = put("docs/REPORT-final.md", "numbers", 4000);
    auto note = put("notes/note.txt", "i am ok", 5000);
    auto photo = put("photo.png", "\x89PNG\r\n", 6000);
    auto accents = put("notes/café.txt", "crème brûlée", 7000);
    struct Case {
        const char* query;
        Paths expected;
    };
    const Case cases[] = {
        { "tax", { syntax } },
        { "SYNTAX guide", { syntax } },
        { "resume", { resume } },
        { "RÉSUMÉ", { resume } },
        { "vitae", { resume } },
        { "보고서", { korean } },
        { "보고서를", { korean } },
        { "report", { report } },
        { "am", { note } },
        { "png", { photo } },
        { "creme brulee", { accents } },
        { "cafe", { accents } },
        { "syntax curriculum", {} },
        { "ter", { syntax } },
        { "ok", { note } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(find(c.query), c.expected);
    }
    // One letter is found inside words and names alike, newest first.
    EXPECT_EQ(find("r"), (Paths { accents, report, korean, resume, syntax }));
}

TEST_F(FileSearchTest, ReadsTheTextOfPdfsDocumentsAndEncodedText)
{
    auto pdf = put("files/two-sheets.pdf", minimalPdf({ "Quarterly invoice", "Appendix zebra" }));
    auto docx = put("files/table.docx", readFile(dataPath("extract/table.docx")));
    auto rtf = put("files/korean.rtf", readFile(dataPath("extract/korean.rtf")));
    auto cp949 = put("files/korean-cp949.txt", readFile(dataPath("extract/korean-cp949.txt")));
    auto utf16 = put("files/utf16.txt", readFile(dataPath("extract/utf16-le-bom.txt")));
    auto western = put("files/western.txt", readFile(dataPath("extract/western-1252.txt")));
    struct Case {
        const char* query;
        Paths expected;
    };
    const Case cases[] = {
        { "invoice zebra", { pdf } },
        { "page", {} },   // the page markers of the text layer are not words of the PDF
        { "regards Seoul", { docx } },
        { "똠방각하", { cp949 } },
        { "세계", { utf16 } },
        { "naive cafe", { western } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(find(c.query), c.expected);
    }
    auto korean = find("문서", std::nullopt, "document");
    EXPECT_NE(std::find(korean.begin(), korean.end(), rtf), korean.end()) << "RTF text is read";
}

TEST_F(FileSearchTest, FiltersByKindAndFolder)
{
    auto text = put("work/plan.txt", "plan alpha");
    auto pdf = put("work/plan.pdf", "%PDF-1.4 not really");
    auto image = put("work/plan.jpeg", "jpeg");
    auto sibling = put("work2/plan.txt", "plan beta");
    auto folder = home() + "/work";
    struct Case {
        const char* name;
        std::optional<std::string> folder;
        std::optional<std::string> kind;
        Paths expected;
    };
    const Case cases[] = {
        { "text", std::nullopt, "text", { text, sibling } },
        { "pdf in capitals", std::nullopt, "PDF", { pdf } },
        { "image", std::nullopt, "image", { image } },
        { "document holds pdf, image and text", "~/work", "document", { text, pdf, image } },
        { "sibling with the same prefix stays out", folder, std::nullopt, { text, pdf, image } },
        { "tilde", "~/work2", std::nullopt, { sibling } },
        { "dot segments", "~/work2/../work2/.", "text", { sibling } },
        { "lone tilde", "~", "text", { text, sibling } },
        { "empty folder searches everything", "", "text", { text, sibling } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = find("plan", c.folder, c.kind);
        std::sort(found.begin(), found.end());
        Paths expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
}

TEST_F(FileSearchTest, ReportsFailuresInTheirOrder)
{
    auto file = put("file.txt", "x");
    struct Case {
        const char* name;
        std::string query;
        std::optional<std::string> folder;
        std::optional<std::string> kind;
        std::string expected;
    };
    const Case cases[] = {
        { "blank query first", " \n\t", "~/nope", "zip", "Give a query: words to look for in file names and contents." },
        { "kind before folder", "x", "~/nope", "zip", "Unknown kind \"zip\". Use pdf, image, text or document, or leave it out." },
        { "folder as typed", "x", "~/nope", std::nullopt, "Folder not found: ~/nope" },
        { "a file is no folder", "x", file, std::nullopt, "Folder not found: " + file },
        { "too many words", [] { std::string q; for (int i = 0; i < 10000; ++i) q += "w" + std::to_string(i) + " "; return q; }(),
            std::nullopt, std::nullopt, kNotAccepted },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find(c.query, c.folder, c.kind), Paths { c.expected });
    }
}

TEST_F(FileSearchTest, SurvivesHostileQueries)
{
    auto file = put("items.txt", "ordinary words; DROP TABLE items");
    const std::string cases[] = {
        "'; DROP TABLE items; --", "\"", "\\", "*", "**", "\"*\" OR 1", "a\x01\x02\x7f", "\xff\xfe\xc3", "NEAR(a b)",
        "items\" || kMDItemPath == \"*", std::string(1 << 20, 'q'), "[a-z]?", "%_%",
    };
    for (const auto& query : cases) {
        SCOPED_TRACE(query.substr(0, 40));
        auto hits = FileSearch::search(query, std::nullopt, std::nullopt, 20);
        EXPECT_TRUE(hits) << hits.error().description;
    }
    EXPECT_EQ(find("'; DROP TABLE items; --"), Paths {}) << "punctuation alone is in no name or word";
    EXPECT_EQ(find("DROP TABLE items;"), Paths { file }) << "the table survived";
    EXPECT_EQ(find("*"), Paths { file });
    EXPECT_EQ(find("[a-z]?"), Paths {});
}

TEST_F(FileSearchTest, OrdersNewestFirstAndClampsTheLimit)
{
    for (int i = 0; i < 120; ++i)
        put("many/item-" + std::to_string(i) + ".txt", "", 1000000 + i);
    // A loaded machine may cut the first walks at the cap, with a note after the hits.
    ASSERT_TRUE(eventually([&] { return find("item", std::nullopt, std::nullopt, 100).size() == 100; }));
    struct Case {
        int64_t limit;
        size_t expected;
    };
    for (auto c : { Case { 0, 1 }, Case { -5, 1 }, Case { 7, 7 }, Case { 1000, 100 } }) {
        SCOPED_TRACE(c.limit);
        auto found = find("item", std::nullopt, std::nullopt, c.limit);
        ASSERT_EQ(found.size(), c.expected);
        EXPECT_EQ(found.front(), home() + "/many/item-119.txt");   // the newest matches are kept
        EXPECT_EQ(found.back(), home() + "/many/item-" + std::to_string(120 - c.expected) + ".txt");
    }
}

TEST(SortNewestFirst, KeepsEqualDatesInOrderAndUndatedLast)
{
    using FileSearch::Hit;
    auto at = [](int64_t seconds) { return WallClock::time_point(std::chrono::seconds(seconds)); };
    std::vector<Hit> hits { { "u1", std::nullopt, 1 }, { "a", at(5), {} }, { "b", at(9), {} }, { "c", at(5), {} },
        { "u2", std::nullopt, {} }, { "d", at(9), {} } };
    FileSearch::sortNewestFirst(hits);
    std::vector<std::string> order;
    for (const auto& hit : hits)
        order.push_back(hit.path);
    EXPECT_EQ(order, (std::vector<std::string> { "b", "d", "a", "c", "u1", "u2" }));
}

TEST_F(FileSearchTest, SeesWhatChangedBeforeTheSearch)
{
    auto path = put("live/draft.txt", "first version", 1000);
    EXPECT_EQ(find("first"), Paths { path });
    put("live/draft.txt", "second version", 1000);   // same date, other size
    EXPECT_EQ(find("first"), Paths {});
    EXPECT_EQ(find("second"), Paths { path });
    auto other = put("live/other.txt", "second", 2000);
    EXPECT_EQ(find("second"), (Paths { other, path }));
    ::unlink(path.c_str());
    EXPECT_EQ(find("second"), Paths { other });
    std::filesystem::remove_all(home() + "/live");
    EXPECT_EQ(find("second"), Paths {});
}

TEST_F(FileSearchTest, GivesSizeFromTheDiskAndNoneWhenTheFileIsGone)
{
    auto path = put("gone.txt", "vanishing words", 1700000000);
    auto kept = put("kept.txt", "vanishing too", 1600000000);
    ASSERT_EQ(find("vanishing").size(), 2u);
    // A live indexer that covers the home folder and has caught up spares the search its own
    // walk, so the index still holds the deleted file.
    auto index = search::FileIndex::open(search::FileIndex::standardPath());
    ASSERT_TRUE(index);
    ASSERT_TRUE(search::IndexerRegistry(*index).recordIndexer(::getpid(), home(), true));
    ASSERT_TRUE(search::IndexerRegistry(*index).markCaughtUp(::getpid(), 9000000000000000000));
    ::unlink(path.c_str());
    auto hits = FileSearch::search("vanishing", std::nullopt, std::nullopt, 20);
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->hits.size(), 2u);
    EXPECT_EQ(hits->hits[0], (FileSearch::Hit { path, WallClock::time_point(std::chrono::seconds(1700000000)), std::nullopt }));
    EXPECT_EQ(hits->hits[1], (FileSearch::Hit { kept, WallClock::time_point(std::chrono::seconds(1600000000)), 13 }));
}

TEST_F(FileSearchTest, FindsNamesWithNewlinesAndInvalidBytes)
{
    auto newline = put("odd/line\nbreak.txt", "");
    auto latin1 = put("odd/caf\xE9-menu.txt", "");
    EXPECT_EQ(find("break"), Paths { newline });
    EXPECT_EQ(find("menu"), Paths { latin1 });
}

TEST_F(FileSearchTest, SkipsHiddenFoldersAndSymbolicLinks)
{
    put(".secret/hidden.txt", "needle");
    auto visible = put("shown/.dotfile.txt", "needle");
    ASSERT_EQ(::symlink((home() + "/shown").c_str(), (home() + "/link").c_str()), 0);
    ASSERT_EQ(::symlink(home().c_str(), (home() + "/shown/loop").c_str()), 0);
    EXPECT_EQ(find("needle"), Paths { visible });
}

TEST_F(FileSearchTest, WalksAFolderBoundIntoItselfOnce)
{
    auto file = put("loop/needle.txt", "words");
    std::filesystem::create_directory(home() + "/loop/again");
    std::string target = home() + "/loop/again";
    if (::mount((home() + "/loop").c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here (needs root): " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount { target };
    EXPECT_EQ(find("needle"), Paths { file });
}

TEST_F(FileSearchTest, StartsANewIndexWhenTheCacheWasDeleted)
{
    auto file = put("file.txt", "words");
    ASSERT_EQ(find("words"), Paths { file });
    std::filesystem::remove_all(parentFolder(search::FileIndex::standardPath()));
    EXPECT_EQ(find("words"), Paths { file });
    EXPECT_TRUE(std::filesystem::exists(search::FileIndex::standardPath())) << "the search kept using the deleted index";
}

TEST_F(FileSearchTest, BuildsACorruptIndexAnew)
{
    auto file = put("file.txt", "words");
    auto index = search::FileIndex::standardPath();
    ASSERT_EQ(find("words").size(), 1u);
    std::filesystem::remove(index + "-wal");
    std::filesystem::remove(index + "-shm");
    TempFolder scratch;
    std::filesystem::rename(scratch.write("garbage", std::string(8192, 'x')), index);
    EXPECT_EQ(find("words"), Paths { file });
    EXPECT_EQ(readFile(index + ".damaged"), std::string(8192, 'x')) << "the damaged index is kept aside";
}

TEST_F(FileSearchTest, SeveralSearchersAtOnceLoseNothing)
{
    for (int i = 0; i < 200; ++i)
        put("crowd/file-" + std::to_string(i) + ".txt", "shared word " + std::to_string(i), 1000 + i);
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                put("crowd/writer-" + std::to_string(t) + ".txt", "shared round " + std::to_string(round), 5000 + round);
                auto hits = FileSearch::search("shared", std::nullopt, std::nullopt, 100);
                if (!hits)
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // On a loaded machine a search may stop its walk at the time cap and say so (a note after the
    // hits); the indexer it leaves behind, or the next search, completes the index.
    EXPECT_TRUE(eventually([&] { return find("shared", std::nullopt, std::nullopt, 100).size() == 100u; }, std::chrono::seconds(300)))
        << "no search answered with 100 hits and no note";
    auto index = search::FileIndex::open(search::FileIndex::standardPath());
    ASSERT_TRUE(index);
    auto rows = index->database().prepare("SELECT (SELECT count(*) FROM items WHERE CAST(path AS TEXT) LIKE '%/crowd/%'), "
                                          "(SELECT count(*) FROM contents)");
    ASSERT_TRUE(rows);
    ASSERT_TRUE(rows->step());
    EXPECT_EQ(rows->integer(0), 206);
    EXPECT_EQ(rows->integer(1), 206);
}

TEST_F(FileSearchTest, WalksAHundredThousandFilesInOneFolderInSteps)
{
    std::string folder = home() + "/huge";
    ASSERT_TRUE(makeFolders(folder));
    for (int i = 0; i < 100000; ++i) {
        int fd = ::open((folder + "/f" + std::to_string(i) + ".dat").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // Each search walks for at most its time cap, says when the folder is not all read yet, and
    // leaves the rest to the indexer it starts; a slow machine (or a sanitizer build) needs more
    // searches, never an unbounded one. The patience fits a loaded machine inside the test's time.
    const Paths expected { folder + "/f99999.dat" };
    Paths found;
    EXPECT_TRUE(eventually([&] { return (found = find("f99999", folder)) == expected; }, std::chrono::seconds(800)))
        << (found.empty() ? "" : found.back());
}

}
}
