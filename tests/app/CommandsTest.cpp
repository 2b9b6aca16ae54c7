// The command line as a user meets it: the real executable in a child process, with a home of
// its own.
#include "app/CommandLine.h"
#include "app/IndexProgress.h"
#include "base/Json.h"
#include "base/Paths.h"
#include "nearkit/Version.h"
#include "search/BackgroundIndexer.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace nearkit::test {
namespace {

std::map<std::string, std::string> terminalEnvironment(const TempFolder& home)
{
    return {
        { "HOME", home.path() },
        { "XDG_CONFIG_HOME", home.file(".config") },
        { "XDG_CACHE_HOME", home.file(".cache") },
        { "XDG_RUNTIME_DIR", "" },
        { "CODEX_HOME", "" },
        { "PATH", "/usr/bin:/bin" },
        { "QT_QPA_PLATFORM", "" },
        { "DISPLAY", "" },
        { "WAYLAND_DISPLAY", "" },
        { "LC_ALL", "" },
        { "LC_MESSAGES", "" },
        { "LANG", "" },
    };
}

struct Outcome {
    std::optional<int> status;
    std::string output;
    std::string error;
};

Outcome runNearkit(const TempFolder& home, std::vector<std::string> arguments,
                   const std::map<std::string, std::string>& locale = {})
{
    arguments.insert(arguments.begin(), nearkitExecutable());
    auto environment = terminalEnvironment(home);
    for (const auto& [name, value] : locale)
        environment[name] = value;
    ChildProcess child(std::move(arguments), environment);
    child.closeInput();
    std::string output = child.readRemaining();
    auto status = child.wait();
    return { status, output, child.standardError() };
}

std::string realExecutable()
{
    char resolved[PATH_MAX];
    return ::realpath(nearkitExecutable().c_str(), resolved) ? resolved : nearkitExecutable();
}

TEST(Commands, HelpVersionAndUsageErrors)
{
    TempFolder home;
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
        std::string error;
    };
    const Case cases[] = {
        { { "--help" }, 0, app::helpText(), "" },
        { { "index", "--help" }, 0, app::helpText(), "" },
        { { "--version" }, 0, std::string("nearkit ") + NEARKIT_VERSION + "\n", "" },
        { { "--frobnicate" }, 2, "", "nearkit: unknown option --frobnicate (see nearkit --help)\n" },
        { { "index", "--fast" }, 2, "", "nearkit: unknown option --fast for index (see nearkit --help)\n" },
        // Started without a desktop, the tray app points to the command line.
        { {}, 1, "",
          "Nearkit's tray app needs a desktop session and no display was found, so connect your AI apps from the "
          "terminal with \"nearkit setup\" (nearkit --help lists every command).\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        Outcome run = runNearkit(home, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.error, c.error);
    }
}

TEST(Commands, SetupListsAddsAndRemovesWithTheWindowsCode)
{
    TempFolder home;
    makeFolders(home.file(".cursor"));
    std::string config = home.write(".cursor/mcp.json", R"({"mcpServers":{"docs":{"command":"npx"}}})");

    Outcome listed = runNearkit(home, { "setup" });
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.output.find("Cursor               cursor           Not added\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("Claude for Desktop   claude-desktop   Not found on this computer\n"), std::string::npos);
    EXPECT_EQ(listed.output.find("Gemini CLI"), std::string::npos) << "apps not installed are listed only when always shown";

    Outcome added = runNearkit(home, { "setup", "cursor" });
    EXPECT_EQ(added.status, 0) << added.error;
    EXPECT_EQ(added.output, "Added to Cursor. Reopen Cursor to load it.\n");
    auto written = parseJson(readFile(config));
    ASSERT_TRUE(written);
    EXPECT_EQ((*written)["mcpServers"]["tarsel-nearkit"]["command"], realExecutable());
    EXPECT_EQ((*written)["mcpServers"]["tarsel-nearkit"]["args"], Json::array({ "--mcp" }));
    EXPECT_NE(runNearkit(home, { "setup" }).output.find("Cursor               cursor           Added\n"), std::string::npos);

    Outcome removed = runNearkit(home, { "setup", "--remove", "cursor" });
    EXPECT_EQ(removed.status, 0) << removed.error;
    EXPECT_EQ(removed.output, "Removed from Cursor. Sessions started from now on run without Nearkit.\n");
    auto left = parseJson(readFile(config));
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, Json::parse(R"({"mcpServers":{"docs":{"command":"npx"}}})"));
}

TEST(Commands, SetupSpeaksKoreanWhereTheTrayAppHasTheText)
{
    TempFolder home;
    makeFolders(home.file(".cursor"));
    home.write(".cursor/mcp.json", "{ // a comment\n}");
    const std::string korean = "ko_KR.UTF-8";

    Outcome listed = runNearkit(home, { "setup" }, { { "LANG", korean } });
    EXPECT_NE(listed.output.find("Claude for Desktop   claude-desktop   이 컴퓨터에 없음\n"), std::string::npos) << listed.output;
    Outcome refused = runNearkit(home, { "setup", "cursor" }, { { "LC_MESSAGES", korean } });
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.error, home.file(".cursor/mcp.json") + " 파일을 읽을 수 없습니다. 파일을 고치거나 지운 다음 다시 시도하세요.\n");

    home.write(".cursor/mcp.json", "{}");
    Outcome added = runNearkit(home, { "setup", "cursor" }, { { "LANG", korean } });
    EXPECT_EQ(added.output, "Cursor에 추가했습니다. 불러오려면 Cursor를 다시 여세요.\n") << added.error;
    // LC_ALL wins over LANG, as in the C library.
    Outcome english = runNearkit(home, { "setup" }, { { "LANG", korean }, { "LC_ALL", "C" } });
    EXPECT_NE(english.output.find("Cursor               cursor           Added\n"), std::string::npos) << english.output;
}

TEST(Commands, SetupFailuresSayWhyInOneSentence)
{
    TempFolder home;
    makeFolders(home.file(".cursor"));
    home.write(".cursor/mcp.json", "{ // a comment\n}");
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        { { "setup", "notepad" },
          "Nearkit does not know the app \"notepad\"; use one of claude-code, claude-desktop, cursor, vscode, codex or gemini.\n" },
        { { "setup", "cursor" },
          "Could not read " + home.file(".cursor/mcp.json") + ". Fix or remove the file, then try again.\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        Outcome run = runNearkit(home, c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.error, c.error);
    }
    EXPECT_EQ(readFile(home.file(".cursor/mcp.json")), "{ // a comment\n}");

    auto missingHome = terminalEnvironment(home);
    missingHome["HOME"] = home.file("gone");
    ChildProcess child({ nearkitExecutable(), "setup", "cursor" }, missingHome);
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(child.standardError(),
              "Your home folder " + home.file("gone") + " does not exist, so Nearkit cannot find the AI apps' settings.\n");
}

TEST(Commands, IndexCompletesAndStatusShowsIt)
{
    TempFolder home;
    TempFolder tree;
    tree.write("notes.txt", "quarterly figures");
    makeFolders(tree.file("sub"));
    tree.write("sub/more.txt", "more words");

    Outcome indexed = runNearkit(home, { "index", tree.path() });
    EXPECT_EQ(indexed.status, 0) << indexed.error;
    EXPECT_EQ(indexed.error, "");
    EXPECT_TRUE(indexed.output.starts_with("Indexing " + tree.path() + "\n")) << indexed.output;
    EXPECT_NE(indexed.output.find("The index of " + tree.path() + " is complete: 2 folders, 2 files read in "),
              std::string::npos) << indexed.output;

    Outcome status = runNearkit(home, { "status" });
    EXPECT_EQ(status.status, 0) << status.error;
    EXPECT_NE(status.output.find("Index: " + home.file(".cache/nearkit/index.sqlite3") + "\n  2 files and 1 folder, "),
              std::string::npos) << status.output;
    EXPECT_NE(status.output.find("No Nearkit process is indexing now"), std::string::npos) << status.output;
    EXPECT_NE(status.output.find("AI apps:\n  Claude Code"), std::string::npos) << status.output;
}

TEST(Commands, StatusShowsTheShareOfAWalkUnderWayInAnotherProcess)
{
    TempFolder home;
    TempFolder tree;
    for (const char* folder : { "a", "b", "c" })
        tree.write(std::string(folder) + "/notes.txt", "words");

    // This process walks, held at its first folder by a gate that the test opens.
    std::promise<app::IndexProgress> reached;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    bool first = true;
    search::BackgroundIndexer::Settings settings;
    settings.roots = { tree.path() };
    settings.indexPath = home.file(".cache/nearkit/index.sqlite3");
    settings.observer.progress = [&](const std::string&, const search::Crawler::Progress& progress, size_t known) {
        if (!std::exchange(first, false))
            return;
        reached.set_value({ progress.filesRead, progress.listed, progress.pending, known, {} });
        opened.wait();
    };
    makeFolders(home.file(".cache/nearkit"));
    search::BackgroundIndexer indexer(std::move(settings));
    indexer.start();
    app::IndexProgress held = reached.get_future().get();

    Outcome status = runNearkit(home, { "status" });
    gate.set_value();
    indexer.stop();
    EXPECT_EQ(status.status, 0) << status.error;
    std::string expected = " is reading " + tree.path() + " for the first time: " + std::to_string(app::folderShare(held))
        + "% of folders done, " + std::to_string(held.filesRead) + " file" + (held.filesRead == 1 ? "" : "s") + " read so far\n";
    EXPECT_NE(status.output.find(expected), std::string::npos) << status.output;
    EXPECT_GT(app::folderShare(held), 0) << "a share, not only a count";
}

TEST(Commands, IndexRefusesWhatIsNoFolder)
{
    TempFolder home;
    std::string file = home.write("a.txt", "text");
    struct Case {
        std::string folder;
        std::string error;
    };
    const Case cases[] = {
        { file, "Nothing to index: " + file + " is a file, not a folder.\n" },
        { home.file("missing"), "Nothing to index: " + home.file("missing") + " does not exist.\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Outcome run = runNearkit(home, { "index", c.folder });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.error, c.error);
    }
}

// The test itself holds the indexer lock, as another indexer would.
class HeldIndexerLock {
public:
    explicit HeldIndexerLock(const TempFolder& home)
    {
        makeFolders(home.file(".cache/nearkit"));
        m_fd = ::open(home.file(".cache/nearkit/indexer.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldIndexerLock() { release(); }
    void release()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd = -1;
};

TEST(Commands, IndexSaysWhichProcessIndexesAndWaitsOrNot)
{
    TempFolder home;
    TempFolder tree;
    tree.write("a.txt", "words");
    HeldIndexerLock lock(home);
    std::string holder = "process " + std::to_string(::getpid());

    Outcome refused = runNearkit(home, { "index", tree.path(), "--no-wait" });
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.error.starts_with("Nearkit's index is being built by " + holder)) << refused.error;
    EXPECT_TRUE(refused.error.ends_with(", and --no-wait was given, so nothing was done.\n")) << refused.error;

    ChildProcess waiting({ nearkitExecutable(), "index", tree.path() }, terminalEnvironment(home));
    EXPECT_EQ(waiting.readLine(), "Indexing " + tree.path());
    auto told = waiting.readLine();
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->starts_with("Nearkit's index is being built by " + holder)) << *told;
    EXPECT_TRUE(told->ends_with("; waiting until it stops (Ctrl+C ends the wait).")) << *told;
    lock.release();
    EXPECT_EQ(waiting.wait(), 0) << waiting.standardError();
}

TEST(Commands, IndexWatchEndsCleanlyWhenStopped)
{
    TempFolder home;
    TempFolder tree;
    tree.write("a.txt", "words");
    ChildProcess watching({ nearkitExecutable(), "index", tree.path(), "--watch" }, terminalEnvironment(home));
    std::optional<std::string> line;
    while ((line = watching.readLine()) && !line->starts_with("Following changes in ")) { }
    ASSERT_TRUE(line) << watching.standardError();
    EXPECT_EQ(*line, "Following changes in " + tree.path() + "; stop with Ctrl+C.");
    ::kill(watching.pid(), SIGTERM);
    EXPECT_EQ(watching.wait(), 0);
}

}
}
