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

// Places of their own, apart from the home, so that a client reading the wrong one shows.
Places placesOf(const TempFolder& home)
{
    return { home.path(), home.file("xdg-config"), home.file("codex-home"), home.file("bin"),
             { home.file(".local/bin/claude") } };
}

TEST(Clients, TheAppsInListOrderWithTheirTexts)
{
    struct Case { Client client; const char* raw; const char* name; const char* hint; const char* config; ConfigFormat format; };
    const Case cases[] = {
        { Client::claudeCode, "claudeCode", "Claude Code", "Start a new Claude Code session to load it.", "/h/.claude.json",
          ConfigFormat::mcpServersJson },
        { Client::claudeDesktop, "claudeDesktop", "Claude for Desktop", "Quit and reopen Claude to load it.",
          "/x/Claude/claude_desktop_config.json", ConfigFormat::mcpServersJson },
        { Client::cursor, "cursor", "Cursor", "Reopen Cursor to load it.", "/h/.cursor/mcp.json", ConfigFormat::mcpServersJson },
        { Client::vsCode, "vsCode", "VS Code", "Reload the VS Code window to load it.", "/x/Code/User/mcp.json",
          ConfigFormat::vsCodeJson },
        { Client::codex, "codex", "Codex CLI", "Start a new Codex session to load it.", "/c/config.toml",
          ConfigFormat::codexToml },
        { Client::gemini, "gemini", "Gemini CLI", "Restart Gemini CLI to load it.", "/h/.gemini/settings.json",
          ConfigFormat::geminiJson },
    };
    const Places places { "/h", "/x", "/c", "/usr/bin", {} };
    ASSERT_EQ(allClients.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(allClients[i], c.client);
        EXPECT_EQ(rawValue(c.client), c.raw);
        EXPECT_EQ(clientFromRawValue(c.raw), c.client);
        EXPECT_EQ(displayName(c.client), c.name);
        EXPECT_STREQ(reloadHint(c.client), c.hint);
        EXPECT_EQ(configFile(c.client, places), c.config);
        EXPECT_EQ(configFormat(c.client), c.format);
        EXPECT_EQ(isAlwaysShown(c.client), i < 3);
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
        { Failure::notInApplications("/tmp/.mount_Nk/usr/bin/nearkit"),
          "This Nearkit runs from /tmp/.mount_Nk/usr/bin/nearkit, a temporary place that goes away, so an AI app could not "
          "start it later. Install Nearkit (its Debian package, or make install), then start it from where it is installed.",
          "This Nearkit runs from %1, a temporary place that goes away, so an AI app could not start it later. Install "
          "Nearkit (its Debian package, or make install), then start it from where it is installed.",
          { "/tmp/.mount_Nk/usr/bin/nearkit" } },
        { Failure::claudeNotFound(), "The claude command was not found. Copy the command and run it in a terminal.",
          "The claude command was not found. Copy the command and run it in a terminal.", {} },
        { Failure::claudeTimedOut(),
          "claude mcp add did not finish in 30 seconds, so Nearkit stopped it. Copy the command and run it in a terminal.",
          "claude mcp add did not finish in %1 seconds, so Nearkit stopped it. Copy the command and run it in a terminal.", { "30" } },
        { Failure::claudeRemoveFailed("busy"), "claude mcp remove failed: busy", "claude mcp remove failed: %1", { "busy" } },
        { Failure::executableUnknown(),
          "Nearkit could not tell where its own executable is, so it wrote nothing. Start it again from where it is installed.",
          "Nearkit could not tell where its own executable is, so it wrote nothing. Start it again from where it is installed.", {} },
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
    enum class Kind { Folder, File, Executable };
    struct Case { const char* name; const char* path; Kind kind; std::optional<Client> installed; };
    const Case cases[] = {
        { "nothing", nullptr, Kind::Folder, std::nullopt },
        { "Claude.app in the home's own Applications", "Applications/Claude.app", Kind::Folder, Client::claudeDesktop },
        { "a file named Claude.app counts too", "Applications/Claude.app", Kind::File, Client::claudeDesktop },
        { "the Claude folder of the Linux builds", "xdg-config/Claude", Kind::Folder, Client::claudeDesktop },
        { "a .cursor folder", ".cursor", Kind::Folder, Client::cursor },
        { "a .cursor file", ".cursor", Kind::File, Client::cursor },
        { "Cursor.app in the home's Applications does not count", "Applications/Cursor.app", Kind::Folder, std::nullopt },
        { "VS Code's user folder", "xdg-config/Code/User", Kind::Folder, Client::vsCode },
        { "VS Code's folder without User does not count", "xdg-config/Code", Kind::Folder, std::nullopt },
        { "code on PATH", "bin/code", Kind::Executable, Client::vsCode },
        { "a code that cannot run does not count", "bin/code", Kind::File, std::nullopt },
        { "the Codex home", "codex-home", Kind::Folder, Client::codex },
        { "~/.codex does not count when CODEX_HOME is elsewhere", ".codex", Kind::Folder, std::nullopt },
        { "codex on PATH", "bin/codex", Kind::Executable, Client::codex },
        { "a .gemini folder", ".gemini", Kind::Folder, Client::gemini },
        { "gemini on PATH", "bin/gemini", Kind::Executable, Client::gemini },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        if (c.path) {
            switch (c.kind) {
            case Kind::Folder: makeFolders(home.file(c.path)); break;
            case Kind::File: home.write(c.path, ""); break;
            case Kind::Executable: writeExecutable(home.file(c.path), "#!/bin/sh\n"); break;
            }
        }
        for (Client client : allClients) {
            if (client != Client::claudeCode) {
                EXPECT_EQ(isInstalled(client, placesOf(home)), c.installed == client) << rawValue(client);
            }
        }
    }
}

TEST(Clients, TheSixClaudeCandidatesInOrder)
{
    EXPECT_EQ(claudeCandidates("/home/me"),
              (std::vector<std::string> { "/home/me/.local/bin/claude", "/home/me/.claude/local/claude",
                                          "/opt/homebrew/bin/claude", "/usr/local/bin/claude",
                                          "/home/me/.npm-global/bin/claude", "/home/me/.bun/bin/claude" }));
    // A test's world sees only what the test made, whatever this machine has installed.
    EXPECT_EQ(Places::insideHome("/home/me").claudeCandidates,
              (std::vector<std::string> { "/home/me/.local/bin/claude", "/home/me/.claude/local/claude",
                                          "/home/me/.npm-global/bin/claude", "/home/me/.bun/bin/claude" }));
    EXPECT_EQ(Places::insideHome("/home/me").configHome, "/home/me/.config");
    EXPECT_EQ(Places::insideHome("/home/me").codexHome, "/home/me/.codex");
    EXPECT_EQ(Places::insideHome("/home/me").searchPath, "");
}

TEST(Clients, FindClaudeTakesTheFirstExecutableCandidate)
{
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
        auto found = findClaude(Places::insideHome(home.path()));
        EXPECT_EQ(found, c.found ? std::optional(home.file(c.found)) : std::nullopt);
        EXPECT_EQ(isInstalled(Client::claudeCode, Places::insideHome(home.path())), c.found != nullptr);
    }
}

TEST(Clients, StatusReadsOnlyTheTopLevelEntry)
{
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
    // Codex keeps the same entry as a TOML table.
    const Case codexCases[] = {
        { "no file", Config::Missing, "", Status::notAdded() },
        { "a pipe in place of the file does not hang", Config::Pipe, "", Status::notAdded() },
        { "not TOML", Config::Text, "[mcp_servers.tarsel-nearkit\ncommand = 1", Status::notAdded() },
        { "JSON is not TOML", Config::Text, R"({"mcp_servers":{"tarsel-nearkit":{"command":")" + exe + R"("}}})",
          Status::notAdded() },
        { "mcp_servers is not a table", Config::Text, "mcp_servers = 3\n", Status::notAdded() },
        { "no entry", Config::Text, "[mcp_servers.other]\ncommand = \"" + exe + "\"\n", Status::notAdded() },
        { "the entry is not a table", Config::Text, "[mcp_servers]\ntarsel-nearkit = \"" + exe + "\"\n",
          Status::notAdded() },
        { "only inside a profile", Config::Text, "[profiles.p.mcp_servers.tarsel-nearkit]\ncommand = \"" + exe + "\"\n",
          Status::notAdded() },
        { "this executable, without args", Config::Text, "[mcp_servers.tarsel-nearkit]\ncommand = \"" + exe + "\"\n",
          Status::added() },
        { "written inline, quoted and with more", Config::Text,
          "model = \"o3\"\nmcp_servers = { \"tarsel-nearkit\" = { command = '" + exe + "', args = [\"--mcp\"], env = {} } }\n",
          Status::added() },
        { "another copy", Config::Text, "[mcp_servers.tarsel-nearkit]\ncommand = \"/Volumes/Nearkit/Nearkit\"\n",
          Status::addedElsewhere("/Volumes/Nearkit/Nearkit") },
        { "no command", Config::Text, "[mcp_servers.tarsel-nearkit]\nargs = [\"--mcp\"]\n", Status::addedElsewhere("") },
        { "a command that is not text", Config::Text, "[mcp_servers.tarsel-nearkit]\ncommand = 42\n",
          Status::addedElsewhere("") },
    };
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    for (Client client : allClients) {
        std::vector<Case> table(std::begin(cases), std::end(cases));
        if (client == Client::codex)
            table.assign(std::begin(codexCases), std::end(codexCases));
        for (Case c : table) {
            // VS Code keeps its servers under "servers": the same cases hold there with that key.
            if (client == Client::vsCode)
                c.text = replaced(c.text, "\"mcpServers\"", "\"servers\"");
            SCOPED_TRACE(std::string(rawValue(client)) + ": " + c.name);
            TempFolder home;
            Places places = placesOf(home);
            writeExecutable(home.file(".local/bin/claude"), "#!/bin/sh\n");
            makeFolders(home.file("Applications/Claude.app"));
            makeFolders(home.file(".cursor"));
            makeFolders(home.file("xdg-config/Code/User"));
            makeFolders(home.file("codex-home"));
            makeFolders(home.file(".gemini"));
            std::string config = configFile(client, places);
            makeFolders(parentFolder(config));
            switch (c.config) {
            case Config::Missing: break;
            case Config::Folder: makeFolders(config); break;
            case Config::Pipe: ASSERT_EQ(mkfifo(config.c_str(), 0600), 0); break;
            case Config::Text: home.write(config.substr(home.path().size() + 1), c.text); break;
            }
            EXPECT_EQ(status(client, places, exe), c.expected);
        }
    }
}

TEST(Clients, VsCodeEntriesAreReadOnlyUnderServers)
{
    TempFolder home;
    makeFolders(home.file("xdg-config/Code/User"));
    home.write("xdg-config/Code/User/mcp.json", R"({"mcpServers":{"tarsel-nearkit":{"command":"/n"}}})");
    EXPECT_EQ(status(Client::vsCode, placesOf(home), "/n"), Status::notAdded());
}

TEST(Clients, ClaudeForDesktopReadsTheMacFileWhereItIsThere)
{
    TempFolder home;
    makeFolders(home.file("xdg-config/Claude"));
    home.write("xdg-config/Claude/claude_desktop_config.json", R"({"mcpServers":{"tarsel-nearkit":{"command":"/linux"}}})");
    EXPECT_EQ(status(Client::claudeDesktop, placesOf(home), "/linux"), Status::added());
    home.write("Library/Application Support/Claude/claude_desktop_config.json",
               R"({"mcpServers":{"tarsel-nearkit":{"command":"/mac"}}})");
    EXPECT_EQ(configFile(Client::claudeDesktop, placesOf(home)),
              home.file("Library/Application Support/Claude/claude_desktop_config.json"));
    EXPECT_EQ(status(Client::claudeDesktop, placesOf(home), "/linux"), Status::addedElsewhere("/mac"));
}

TEST(Clients, NotInstalledWhateverTheConfigurationSays)
{
    if (fileKind("/Applications/Claude.app") != FileKind::Missing)
        GTEST_SKIP() << "/Applications/Claude.app exists on this machine";
    const std::string exe = "/opt/nearkit";
    TempFolder home;
    const std::string entry = R"({"mcpServers":{"tarsel-nearkit":{"command":"/opt/nearkit","args":["--mcp"]}}})";
    home.write(".claude.json", entry);
    home.write("Library/Application Support/Claude/claude_desktop_config.json", entry);
    // A claude that is there but may not be run does not make Claude Code installed.
    home.write(".local/bin/claude", "#!/bin/sh\n");
    EXPECT_EQ(status(Client::claudeCode, Places::insideHome(home.path()), exe), Status::notInstalled());
    EXPECT_EQ(status(Client::claudeDesktop, Places::insideHome(home.path()), exe), Status::notInstalled());
}

}
}

#include "setup/ExecutableLocation.h"

namespace nearkit::test {
namespace {

TEST(ExecutableLocation, GoesAwayOnlyFromTemporaryPlaces)
{
    struct Case { const char* path; const char* runtime; bool goesAway; };
    const Case cases[] = {
        { "/tmp/.mount_NearkiAbc/usr/bin/nearkit", "", true },
        { "/tmp/nearkit", "", true },
        { "/run/user/1000/app/nearkit", "/run/user/1000", true },
        { "/run/user/1000/app/nearkit", "/run/user/1000/", true },
        { "/run/user/10000/nearkit", "/run/user/1000", false },
        { "/tmpfiles/nearkit", "", false },
        { "/usr/bin/nearkit", "/run/user/1000", false },
        { "/home/me/.local/bin/nearkit", "relative/run", false },
        { "/home/me/tmp/nearkit", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ClientSetup::wouldGoAway(c.path, c.runtime), c.goesAway);
    }
    auto running = ClientSetup::currentExecutablePath();
    ASSERT_TRUE(running);
    EXPECT_TRUE(running->starts_with("/"));
    EXPECT_TRUE(isExecutableFile(*running));
}

}
}
