#include "setup/ClientSetup.h"
#include "setup/SetupTestSupport.h"
#include "support/TempFolder.h"

#include "base/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nearkit::test {
namespace {

using namespace ClientSetup;
using Status = ClientSetup::Status;   // not nearkit::Status<>

// Candidates 3 and 4 lie outside any temporary home; with one of them present the order and
// installed checks would test this machine instead of the code.
void requireNoSystemWideClaude()
{
    for (const char* path : { "/opt/homebrew/bin/claude", "/usr/local/bin/claude" })
        ASSERT_EQ(fileKind(path), FileKind::Missing) << path << " exists; remove it, the setup tests need a machine without it";
}

TEST(Clients, TheThreeAppsInListOrderWithTheirTexts)
{
    struct Case { Client client; const char* raw; const char* name; const char* hint; const char* config; };
    const Case cases[] = {
        { Client::claudeCode, "claudeCode", "Claude Code", "Start a new Claude Code session to load it.", "/h/.claude.json" },
        { Client::claudeDesktop, "claudeDesktop", "Claude for Desktop", "Quit and reopen Claude to load it.",
          "/h/Library/Application Support/Claude/claude_desktop_config.json" },
        { Client::cursor, "cursor", "Cursor", "Reopen Cursor to load it.", "/h/.cursor/mcp.json" },
    };
    ASSERT_EQ(allClients.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(allClients[i], c.client);
        EXPECT_EQ(rawValue(c.client), c.raw);
        EXPECT_EQ(clientFromRawValue(c.raw), c.client);
        EXPECT_EQ(displayName(c.client), c.name);
        EXPECT_STREQ(reloadHint(c.client), c.hint);
        EXPECT_EQ(configFile(c.client, "/h"), c.config);
    }
    for (const char* notAClient : { "", "ClaudeCode", "claude", "cursor ", "claudeDesktop\n" })
        EXPECT_EQ(clientFromRawValue(notAClient), std::nullopt) << notAClient;
}

TEST(Failure, SentencesAndTheirTranslationKeys)
{
    struct Case { Failure failure; std::string description; std::string key; std::vector<std::string> arguments; };
    const Case cases[] = {
        { Failure::claudeFailed("Error: 50%1 done"), "claude mcp add failed: Error: 50%1 done", "claude mcp add failed: %1",
          { "Error: 50%1 done" } },
        { Failure::badConfig("/Users/me/.cursor/mcp.json"),
          "Could not read /Users/me/.cursor/mcp.json. Fix or remove the file, then try again.",
          "Could not read %1. Fix or remove the file, then try again.", { "/Users/me/.cursor/mcp.json" } },
        { Failure::writeFailed("/h/a b.json"), "Could not write /h/a b.json.", "Could not write %1.", { "/h/a b.json" } },
        { Failure::notInApplications(), "Move Tarsel Nearkit to the Applications folder first, then open it from there.",
          "Move Tarsel Nearkit to the Applications folder first, then open it from there.", {} },
        { Failure::claudeNotFound(), "The claude command was not found. Copy the command and run it in a terminal.",
          "The claude command was not found. Copy the command and run it in a terminal.", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.failure.description(), c.description);
        EXPECT_EQ(c.failure.localizable().context, kTranslationContext);
        EXPECT_EQ(c.failure.localizable().key, c.key);
        EXPECT_EQ(c.failure.localizable().arguments, c.arguments);
    }
    EXPECT_NE(Failure::badConfig("/a"), Failure::writeFailed("/a"));
    EXPECT_NE(Failure::badConfig("/a"), Failure::badConfig("/b"));
}

TEST(Clients, InstalledByAnythingAtTheAppPlaces)
{
    if (fileKind("/Applications/Claude.app") != FileKind::Missing || fileKind("/Applications/Cursor.app") != FileKind::Missing)
        GTEST_SKIP() << "/Applications holds Claude.app or Cursor.app on this machine";
    struct Case { const char* name; const char* folder; const char* file; bool claudeDesktop; bool cursor; };
    const Case cases[] = {
        { "nothing", nullptr, nullptr, false, false },
        { "Claude.app in the home's own Applications", "Applications/Claude.app", nullptr, true, false },
        { "a file named Claude.app counts too", nullptr, "Applications/Claude.app", true, false },
        { "a .cursor folder", ".cursor", nullptr, false, true },
        { "a .cursor file", nullptr, ".cursor", false, true },
        { "Cursor.app in the home's Applications does not count", "Applications/Cursor.app", nullptr, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        if (c.folder)
            makeFolders(home.file(c.folder));
        if (c.file)
            home.write(c.file, "");
        EXPECT_EQ(isInstalled(Client::claudeDesktop, home.path()), c.claudeDesktop);
        EXPECT_EQ(isInstalled(Client::cursor, home.path()), c.cursor);
    }
}

TEST(Clients, FindClaudeTakesTheFirstExecutableCandidate)
{
    requireNoSystemWideClaude();
    enum class Kind { Executable, NotExecutable, Folder, LinkToExecutable, DanglingLink };
    struct Case { const char* name; std::vector<std::pair<const char*, Kind>> present; const char* found; };
    const Case cases[] = {
        { "none", {}, nullptr },
        { "the last one alone", { { ".bun/bin/claude", Kind::Executable } }, ".bun/bin/claude" },
        { "all four in the home: the first",
          { { ".bun/bin/claude", Kind::Executable }, { ".npm-global/bin/claude", Kind::Executable },
            { ".claude/local/claude", Kind::Executable }, { ".local/bin/claude", Kind::Executable } },
          ".local/bin/claude" },
        { "a file without execute permission is skipped",
          { { ".local/bin/claude", Kind::NotExecutable }, { ".claude/local/claude", Kind::Executable } },
          ".claude/local/claude" },
        { "a folder is skipped",
          { { ".local/bin/claude", Kind::Folder }, { ".npm-global/bin/claude", Kind::Executable } },
          ".npm-global/bin/claude" },
        { "a link to an executable counts, under the candidate's own name",
          { { ".local/bin/claude", Kind::LinkToExecutable } }, ".local/bin/claude" },
        { "a dangling link is skipped",
          { { ".local/bin/claude", Kind::DanglingLink }, { ".bun/bin/claude", Kind::Executable } }, ".bun/bin/claude" },
        { "only non-executables", { { ".npm-global/bin/claude", Kind::NotExecutable } }, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        for (auto [relative, kind] : c.present) {
            std::string path = home.file(relative);
            makeFolders(parentFolder(path));
            switch (kind) {
            case Kind::Executable: writeExecutable(path, "#!/bin/sh\n"); break;
            case Kind::NotExecutable: home.write(relative, "#!/bin/sh\n"); chmod(path.c_str(), 0644); break;
            case Kind::Folder: makeFolders(path); break;
            case Kind::LinkToExecutable:
                writeExecutable(home.file("real/claude-2.0"), "#!/bin/sh\n");
                ASSERT_EQ(symlink(home.file("real/claude-2.0").c_str(), path.c_str()), 0);
                break;
            case Kind::DanglingLink: ASSERT_EQ(symlink(home.file("gone").c_str(), path.c_str()), 0); break;
            }
        }
        auto found = findClaude(home.path());
        EXPECT_EQ(found, c.found ? std::optional(home.file(c.found)) : std::nullopt);
        EXPECT_EQ(isInstalled(Client::claudeCode, home.path()), c.found != nullptr);
    }
}

TEST(Clients, StatusReadsOnlyTheTopLevelEntry)
{
    requireNoSystemWideClaude();
    const std::string exe = "/Applications/Nearkit.app/Contents/MacOS/Nearkit";
    enum class Config { Missing, Folder, Pipe, Text };
    struct Case { const char* name; Config config; std::string text; Status expected; };
    const Case cases[] = {
        { "no file", Config::Missing, "", Status::notAdded() },
        { "a folder in place of the file", Config::Folder, "", Status::notAdded() },
        { "a pipe in place of the file does not hang", Config::Pipe, "", Status::notAdded() },
        { "empty", Config::Text, "", Status::notAdded() },
        { "not JSON", Config::Text, "mcpServers: tarsel-nearkit", Status::notAdded() },
        { "an array at the top", Config::Text, R"([{"mcpServers":{"tarsel-nearkit":{"command":")" + exe + R"("}}}])",
          Status::notAdded() },
        { "mcpServers is an array", Config::Text, R"({"mcpServers":[]})", Status::notAdded() },
        { "no entry", Config::Text, R"({"mcpServers":{"other":{"command":")" + exe + R"("}}})", Status::notAdded() },
        { "the entry is not an object", Config::Text, R"({"mcpServers":{"tarsel-nearkit":")" + exe + R"("}})",
          Status::notAdded() },
        { "only inside a project", Config::Text,
          R"({"projects":{"/p":{"mcpServers":{"tarsel-nearkit":{"command":")" + exe + R"("}}}}})", Status::notAdded() },
        { "this executable, without args", Config::Text, R"({"mcpServers":{"tarsel-nearkit":{"command":")" + exe + R"("}}})",
          Status::added() },
        { "this executable with args and more", Config::Text,
          R"({"x":1,"mcpServers":{"tarsel-nearkit":{"type":"stdio","command":")" + exe + R"(","args":["--mcp"],"env":{}}}})",
          Status::added() },
        { "another copy", Config::Text, R"({"mcpServers":{"tarsel-nearkit":{"command":"/Volumes/Nearkit/Nearkit"}}})",
          Status::addedElsewhere("/Volumes/Nearkit/Nearkit") },
        { "a trailing slash is another path", Config::Text,
          R"({"mcpServers":{"tarsel-nearkit":{"command":")" + exe + R"(/"}}})", Status::addedElsewhere(exe + "/") },
        { "letter case counts", Config::Text,
          R"({"mcpServers":{"tarsel-nearkit":{"command":"/applications/Nearkit.app/Contents/MacOS/Nearkit"}}})",
          Status::addedElsewhere("/applications/Nearkit.app/Contents/MacOS/Nearkit") },
        { "no command", Config::Text, R"({"mcpServers":{"tarsel-nearkit":{"args":["--mcp"]}}})", Status::addedElsewhere("") },
        { "a command that is not text", Config::Text, R"({"mcpServers":{"tarsel-nearkit":{"command":42}}})",
          Status::addedElsewhere("") },
    };
    for (Client client : allClients) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(rawValue(client)) + ": " + c.name);
            TempFolder home;
            writeExecutable(home.file(".local/bin/claude"), "#!/bin/sh\n");
            makeFolders(home.file("Applications/Claude.app"));
            makeFolders(home.file(".cursor"));
            std::string config = configFile(client, home.path());
            makeFolders(parentFolder(config));
            switch (c.config) {
            case Config::Missing: break;
            case Config::Folder: makeFolders(config); break;
            case Config::Pipe: ASSERT_EQ(mkfifo(config.c_str(), 0600), 0); break;
            case Config::Text: home.write(config.substr(home.path().size() + 1), c.text); break;
            }
            EXPECT_EQ(status(client, home.path(), exe), c.expected);
        }
    }
}

TEST(Clients, NotInstalledWhateverTheConfigurationSays)
{
    requireNoSystemWideClaude();
    if (fileKind("/Applications/Claude.app") != FileKind::Missing)
        GTEST_SKIP() << "/Applications/Claude.app exists on this machine";
    const std::string exe = "/opt/nearkit";
    TempFolder home;
    const std::string entry = R"({"mcpServers":{"tarsel-nearkit":{"command":"/opt/nearkit","args":["--mcp"]}}})";
    home.write(".claude.json", entry);
    home.write("Library/Application Support/Claude/claude_desktop_config.json", entry);
    // A claude that is there but may not be run does not make Claude Code installed.
    home.write(".local/bin/claude", "#!/bin/sh\n");
    EXPECT_EQ(status(Client::claudeCode, home.path(), exe), Status::notInstalled());
    EXPECT_EQ(status(Client::claudeDesktop, home.path(), exe), Status::notInstalled());
}

}
}
