#include "base/AtomicFile.h"

#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nearkit {
namespace {

using test::readFile;
using test::TempFolder;

unsigned permissions(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(AtomicFile, ReplacesThroughLinksAndKeepsPermissions)
{
    TempFolder folder;
    std::string target = folder.write("real.json", "old");
    chmod(target.c_str(), 0604);
    ASSERT_EQ(symlink("real.json", folder.file("first").c_str()), 0);
    ASSERT_EQ(symlink(folder.file("first").c_str(), folder.file("second").c_str()), 0);

    ASSERT_TRUE(writeFileAtomically(folder.file("second"), "new"));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(permissions(target), 0604u);
    struct stat info;
    ASSERT_EQ(lstat(folder.file("second").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(AtomicFile, KeepNeverReplacesAnything)
{
    TempFolder folder;
    folder.write("file", "mine");
    ASSERT_EQ(symlink("nowhere", folder.file("dangling").c_str()), 0);
    EXPECT_FALSE(writeFileAtomically(folder.file("file"), "theirs", IfExists::Keep));
    EXPECT_FALSE(writeFileAtomically(folder.file("dangling"), "theirs", IfExists::Keep));
    EXPECT_EQ(readFile(folder.file("file")), "mine");
    EXPECT_EQ(readFile(folder.file("nowhere")), "");

    ASSERT_TRUE(writeFileAtomically(folder.file("new"), "fresh", IfExists::Keep, 0600));
    EXPECT_EQ(readFile(folder.file("new")), "fresh");
    EXPECT_EQ(permissions(folder.file("new")), 0600u);
}

TEST(AtomicFile, FailuresLeaveNothingBehind)
{
    TempFolder folder;
    ASSERT_EQ(symlink("loop-b", folder.file("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", folder.file("loop-b").c_str()), 0);
    EXPECT_FALSE(writeFileAtomically(folder.file("loop-a"), "x"));
    EXPECT_FALSE(writeFileAtomically(folder.file("missing-folder/file"), "x"));
    ASSERT_EQ(mkdir(folder.file("a-folder").c_str(), 0700), 0);
    auto written = writeFileAtomically(folder.file("a-folder"), "x");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().description.find("a-folder"), std::string::npos) << written.error().description;
    // No temporary file is left: only the two links and the folder.
    auto entries = std::filesystem::directory_iterator(folder.path());
    EXPECT_EQ(std::distance(begin(entries), end(entries)), 3);
}

}
}
