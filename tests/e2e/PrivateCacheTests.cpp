#include "McpSession.h"
#include "support/Eventually.h"

#include "wrap/sqlite/Sqlite.h"

#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace nearkit::test {
namespace {

constexpr const char* kIndex = ".cache/nearkit/index.sqlite3";

Json needleSearch() { return { { "query", "needle" } }; }

// The search answers with the one file the home holds, whatever happened to the index; the answer.
std::string expectNeedleFound(Server& server, const TempFolder& home, const char* who)
{
    SCOPED_TRACE(who);
    auto [text, isError] = server.tool("local_search_files", needleSearch());
    EXPECT_FALSE(isError) << text;
    EXPECT_NE(text.find(home.file("Documents/needle.txt")), std::string::npos) << text;
    return text;
}

unsigned modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every file and folder below `folder`, the folder itself included.
void visit(const std::string& folder, const std::function<void(const std::string&, bool isFolder)>& see)
{
    see(folder, true);
    DIR* listing = ::opendir(folder.c_str());
    ASSERT_NE(listing, nullptr) << folder;
    while (dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "/" + name;
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        if (S_ISDIR(info.st_mode))
            visit(path, see);
        else
            see(path, false);
    }
    ::closedir(listing);
}

// The files a server wrote for the usage log and the index, as it writes them at its first use.
void useServer(const TempFolder& home)
{
    Server server(home);   // initialize records the connection
    auto [text, isError] = server.tool("local_search_files", needleSearch());
    EXPECT_FALSE(isError) << text;
}

void expectPrivate(const TempFolder& home)
{
    for (const char* folder : { ".cache/nearkit", ".config/nearkit" }) {
        visit(home.file(folder), [](const std::string& path, bool isFolder) {
            EXPECT_EQ(modeOf(path), isFolder ? 0700u : 0600u) << path;
        });
    }
    for (const char* file : { kIndex, ".config/nearkit/defaults.sqlite3" })
        EXPECT_EQ(modeOf(home.file(file)), 0600u) << file << " exists and is private";
}

TEST(PrivateCache, FilesAndFoldersAreTheUsersOnlyWhateverTheUmask)
{
    TempFolder home;
    home.write("Documents/needle.txt", "needle");
    // Something else made the cache and config folders open to everyone, as desktops often do.
    for (const char* folder : { "", "/.cache", "/.config" }) {
        ::mkdir((home.path() + folder).c_str(), 0755);
        ::chmod((home.path() + folder).c_str(), 0755);
    }
    mode_t saved = ::umask(0);
    useServer(home);
    ::umask(saved);
    expectPrivate(home);

    // Files of an earlier version, open to everyone, are tightened when next opened.
    visit(home.file(".cache/nearkit"), [](const std::string& path, bool isFolder) { ::chmod(path.c_str(), isFolder ? 0755 : 0644); });
    visit(home.file(".config/nearkit"), [](const std::string& path, bool isFolder) { ::chmod(path.c_str(), isFolder ? 0755 : 0644); });
    useServer(home);
    expectPrivate(home);

    if (::geteuid() != 0)
        return;   // the modes above already deny other users
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv: cannot try the index as another user";
    for (const char* file : { kIndex, ".config/nearkit/defaults.sqlite3" }) {
        ChildProcess reader({ "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", "/bin/cat", home.file(file) });
        reader.closeInput();
        EXPECT_EQ(reader.readRemaining(), "") << file;
        EXPECT_NE(reader.wait(), 0) << "another user read " << file;
    }
}

// Damage done to the index file in place of the whole-file replacement a program might do.
struct Damage {
    const char* name;
    std::function<void(const std::string& index)> apply;
};

void overwrite(const std::string& path, off_t offset, size_t bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string garbage(bytes, '\xa5');
    EXPECT_EQ(::pwrite(fd, garbage.data(), garbage.size(), offset), ssize_t(garbage.size()));
    ::close(fd);
}

// Puts everything in the index file itself and keeps it there, so that the damage reaches what
// searches read. A search that found the index incomplete left an indexer walking in the
// background: until its walk ends it writes at any moment, and pages it wrote after the damage
// would be read from the log in place of the damaged ones, where SQLite cannot tell that the
// rest no longer matches them. Once it watches, nothing in the home changes, so it writes
// nothing more; the log is copied when no connection is busy with it.
void settleIndex(const TempFolder& home, bool indexerStarted)
{
    auto index = sqlite::Database::open(home.file(kIndex), sqlite::OpenMode::ReadWriteCreate);
    ASSERT_TRUE(index);
    auto count = [&](const char* sql) { return index->integer(sql).valueOr(-1); };
    EXPECT_TRUE(eventually([&] {
        return count("SELECT count(*) FROM indexers WHERE watching = 0") == 0
            && (!indexerStarted || count("SELECT count(*) FROM indexers WHERE watching = 1") > 0);
    })) << "the background indexer never finished its first walk";
    // The first column is 1 while another connection kept the log from being copied whole.
    EXPECT_TRUE(eventually([&] { return count("PRAGMA wal_checkpoint(TRUNCATE)") == 0; }));
}

TEST(PrivateCache, DamagedIndexIsBuiltAnewInRunningAndNewProcesses)
{
    const Damage damages[] = {
        { "truncated", [](const std::string& index) { ASSERT_EQ(::truncate(index.c_str(), 3 * 4096), 0); } },
        { "replaced", [](const std::string& index) {
              TempFolder other;
              std::string text = other.write("index", std::string(20000, 'x'));
              ASSERT_EQ(::rename(text.c_str(), index.c_str()), 0);
          } },
        { "overwritten", [](const std::string& index) { overwrite(index, 0, 64 * 1024); } },
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        TempFolder home;
        for (int i = 0; i < 200; ++i)
            home.write("Documents/filler/" + std::to_string(i) + ".txt", "words to fill the index with pages " + std::to_string(i));
        home.write("Documents/needle.txt", "needle");
        Server running(home);
        std::string first = expectNeedleFound(running, home, "before the damage");
        // An answer with a note (index incomplete or not updated) left an indexer running.
        settleIndex(home, first.find("not complete yet") != std::string::npos || first.find("could not be updated") != std::string::npos);
        damage.apply(home.file(kIndex));
        expectNeedleFound(running, home, "the process that ran across the damage");
        Server fresh(home);
        expectNeedleFound(fresh, home, "a process started after it");
        expectNeedleFound(running, home, "the running process again");
    }
}

TEST(PrivateCache, IndexThatCannotBeBuiltAnewFailsTheSearch)
{
    TempFolder home;
    home.write("Documents/needle.txt", "needle");
    home.write(kIndex, std::string(8192, 'z'));
    // Where the damaged index would be moved, a folder that cannot be replaced.
    home.write(std::string(kIndex) + ".damaged/keep", "x");
    Server server(home);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto [text, isError] = server.tool("local_search_files", needleSearch(), attempt + 1);
        EXPECT_TRUE(isError);
        EXPECT_EQ(text, "File search failed: Nearkit's file index could not be used (file is not a database). "
                        "It is a cache in ~/.cache/nearkit; deleting index.sqlite3 there makes Nearkit build it anew.");
    }
}

}
}
