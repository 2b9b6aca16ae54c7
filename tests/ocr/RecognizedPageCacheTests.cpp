#include "ocr/RecognizedPageCache.h"
#include "support/TempFolder.h"
#include "wrap/sqlite/Sqlite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace nearkit::TextExtractor {
namespace {

using test::TempFolder;

const FileIdentity kVersion { 1, 2, 300, 4000, 5000 };

// Each field tells one version of a file from another.
std::vector<std::pair<const char*, FileIdentity>> otherVersions()
{
    auto with = [](auto change) {
        FileIdentity identity = kVersion;
        change(identity);
        return identity;
    };
    return {
        { "device", with([](FileIdentity& i) { i.device = 9; }) },
        { "inode", with([](FileIdentity& i) { i.inode = 9; }) },
        { "size", with([](FileIdentity& i) { i.size = 301; }) },
        { "modified", with([](FileIdentity& i) { i.modifiedNanoseconds = 4001; }) },
        { "changed", with([](FileIdentity& i) { i.changedNanoseconds = 5001; }) },
    };
}

TEST(RecognizedPageCache, PagesAreFoundByAnotherConnectionForTheSameVersionOnly)
{
    TempFolder folder;
    std::string path = folder.file("cache/pages.sqlite3");
    {
        RecognizedPageCache writer(path);
        writer.store("/scans/a.pdf", kVersion, 1, "첫 페이지 text");
        writer.store("/scans/a.pdf", kVersion, 2, "second");
        ASSERT_TRUE(writer.flush());
    }
    RecognizedPageCache reader(path);   // as another process would
    EXPECT_EQ(reader.find("/scans/a.pdf", kVersion, 1), "첫 페이지 text");
    EXPECT_EQ(reader.find("/scans/a.pdf", kVersion, 2), "second");
    EXPECT_EQ(reader.find("/scans/a.pdf", kVersion, 3), std::nullopt);
    EXPECT_EQ(reader.find("/scans/b.pdf", kVersion, 1), std::nullopt);
    for (const auto& [field, other] : otherVersions()) {
        SCOPED_TRACE(field);
        EXPECT_EQ(reader.find("/scans/a.pdf", other, 1), std::nullopt);
    }

    // A page of a new version replaces every page of the old one.
    reader.store("/scans/a.pdf", otherVersions()[2].second, 1, "rewritten");
    ASSERT_TRUE(reader.flush());
    EXPECT_EQ(reader.find("/scans/a.pdf", otherVersions()[2].second, 1), "rewritten");
    EXPECT_EQ(reader.find("/scans/a.pdf", kVersion, 2), std::nullopt);

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.file("cache").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(RecognizedPageCache, TheLeastRecentlyUsedPagesGoFirstPastTheBound)
{
    TempFolder folder;
    std::string page(1000, 'x');
    // Room for three pages of a thousand bytes with their paths and overhead, not four.
    RecognizedPageCache cache(folder.file("pages.sqlite3"), 3500);
    for (int64_t number = 1; number <= 3; ++number) {
        cache.store("/scan.pdf", kVersion, number, page);
        ASSERT_TRUE(cache.flush());
    }
    ASSERT_TRUE(cache.find("/scan.pdf", kVersion, 1));   // used again: now the most recent
    cache.store("/scan.pdf", kVersion, 4, page);
    ASSERT_TRUE(cache.flush());
    EXPECT_TRUE(cache.find("/scan.pdf", kVersion, 1));
    EXPECT_FALSE(cache.find("/scan.pdf", kVersion, 2));
    EXPECT_TRUE(cache.find("/scan.pdf", kVersion, 3));
    EXPECT_TRUE(cache.find("/scan.pdf", kVersion, 4));
}

TEST(RecognizedPageCache, RecognizedFilesAreGivenToOneTakerEach)
{
    TempFolder folder;
    RecognizedPageCache cache(folder.file("pages.sqlite3"));
    RecognizedPageCache other(folder.file("pages.sqlite3"));
    cache.store("/a.png", kVersion, 1, "a");
    cache.store("/b.pdf", kVersion, 1, "b");
    cache.store("/b.pdf", kVersion, 2, "b");
    auto taken = other.takeRecognizedFiles();   // nothing written yet by `cache`, perhaps
    auto rest = cache.takeRecognizedFiles();    // writes its own queue first
    taken.insert(taken.end(), rest.begin(), rest.end());
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (std::vector<std::string> { "/a.png", "/b.pdf" }));
    EXPECT_TRUE(other.takeRecognizedFiles().empty());
}

TEST(RecognizedPageCache, ADamagedFileIsSetAsideOnceAndBuiltAnew)
{
    TempFolder folder;
    std::string path = folder.write("pages.sqlite3", std::string(4096, '\xa5'));
    RecognizedPageCache cache(path);
    EXPECT_EQ(cache.find("/a.png", kVersion, 1), std::nullopt);
    cache.store("/a.png", kVersion, 1, "kept");
    ASSERT_TRUE(cache.flush());
    EXPECT_EQ(cache.find("/a.png", kVersion, 1), "kept");
    EXPECT_EQ(test::readFile(path + ".damaged"), std::string(4096, '\xa5'));
}

}
}
