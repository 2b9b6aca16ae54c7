#include "McpSession.h"
#include "support/PdfFixtures.h"
#include "wrap/sqlite/Sqlite.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nearkit::test {
namespace {

// Recognised pages kept by one server for the next, across processes: a server without the
// recognizer's language data can only answer a scan from what was kept.
class RecognizedPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PdfBuilder builder;
        addScannedPage(builder, { "HARBOR LANTERN" });
        addScannedPage(builder, { "COPPER WHISTLE" });
        home.write("Scans/scan.pdf", builder.build());
    }

    // The answer's text after its header line (which holds the time taken), and its error flag.
    static std::pair<std::string, bool> read(Server& server, const char* path = "~/Scans/scan.pdf")
    {
        auto [text, isError] = server.tool("local_extract_text", { { "path", path } });
        return { isError ? text : text.substr(text.find('\n') + 1), isError };
    }

    std::map<std::string, std::string> withoutLanguageData() const { return { { "TESSDATA_PREFIX", noLanguageData.path() } }; }

    std::string cacheFile() const { return home.file(".cache/nearkit/pages.sqlite3"); }

    int64_t keptPages() const
    {
        auto database = sqlite::Database::open(cacheFile(), sqlite::OpenMode::ReadOnly);
        if (!database)
            return 0;
        return database->integer("SELECT count(*) FROM pages").valueOr(0);
    }

    // What the first server of a home answers, once it has ended (and written what it kept).
    std::string firstReading()
    {
        Server server(home);
        auto [text, isError] = read(server);
        EXPECT_FALSE(isError) << text;
        EXPECT_NE(text.find("LANTERN"), std::string::npos) << text;
        EXPECT_EQ(server.end(), 0);
        return text;
    }

    TempFolder home;
    TempFolder noLanguageData;
};

TEST_F(RecognizedPagesTest, ALaterServerAnswersFromKeptPagesUntilTheFileChanges)
{
    std::string first = firstReading();
    EXPECT_EQ(keptPages(), 2);

    Server blind(home, withoutLanguageData());
    auto [again, isError] = read(blind);
    EXPECT_FALSE(isError) << again;
    EXPECT_EQ(again, first);
    auto [header, headerError] = blind.tool("local_extract_text", { { "path", "~/Scans/scan.pdf" }, { "pages", "2" } });
    EXPECT_TRUE(header.starts_with("[pdf-text+ocr, pages 2 of 2, ")) << header;

    // A file written since (its times move) is never answered from what was kept of it.
    struct timespec later[2] = { { 0, UTIME_OMIT }, { ::time(nullptr) + 10, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, home.file("Scans/scan.pdf").c_str(), later, 0), 0);
    auto [changed, changedError] = read(blind);
    EXPECT_TRUE(changedError) << changed;
}

TEST_F(RecognizedPagesTest, ADamagedCacheIsSetAsideAndBuiltAnew)
{
    std::string first = firstReading();
    for (const char* suffix : { "-wal", "-shm" })
        ::unlink((cacheFile() + suffix).c_str());
    home.write(".cache/nearkit/pages.sqlite3", std::string(8192, '\xa5'));

    std::string healed = firstReading();
    EXPECT_EQ(healed, first);
    struct stat info {};
    EXPECT_EQ(::stat((cacheFile() + ".damaged").c_str(), &info), 0);
    EXPECT_EQ(keptPages(), 2);

    Server blind(home, withoutLanguageData());
    EXPECT_EQ(read(blind), std::make_pair(first, false));
}

TEST_F(RecognizedPagesTest, OnAFullDiskAnswersStillComeAndNothingIsKept)
{
    Server server(home);
    struct rlimit none { 0, 0 };
    ASSERT_EQ(::prlimit(server.process().pid(), RLIMIT_FSIZE, &none, nullptr), 0);
    auto [text, isError] = read(server);
    EXPECT_FALSE(isError) << text;
    EXPECT_NE(text.find("LANTERN"), std::string::npos) << text;
    EXPECT_EQ(read(server), std::make_pair(text, false));   // recognised again: nothing was kept
    EXPECT_EQ(server.end(), 0);
    EXPECT_EQ(keptPages(), 0);
}

TEST_F(RecognizedPagesTest, TheSearchFindsScansAndImagesByTheirRecognisedWords)
{
    home.write("Scans/sign.png", readFile(dataPath("extract/text-line.png")));
    Server server(home);
    auto search = [&](const char* word) {
        return server.tool("local_search_files", { { "query", word }, { "folder", "~/Scans" } }).first;
    };
    // Indexed before anything was recognised: found by name only.
    EXPECT_TRUE(search("lantern").starts_with("No files found")) << search("lantern");
    EXPECT_TRUE(search("first").starts_with("No files found"));

    ASSERT_FALSE(read(server).second);
    ASSERT_FALSE(read(server, "~/Scans/sign.png").second);
    EXPECT_TRUE(search("lantern").starts_with(home.file("Scans/scan.pdf") + "  (modified ")) << search("lantern");
    EXPECT_TRUE(search("first").starts_with(home.file("Scans/sign.png") + "  (modified ")) << search("first");
}

}
}
