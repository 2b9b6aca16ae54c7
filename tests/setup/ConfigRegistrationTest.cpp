#include "setup/ClientSetup.h"
#include "setup/SetupTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include "base/Paths.h"
#include "wrap/toml/TomlDocument.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace nearkit::test {
namespace {

using namespace ClientSetup;
using Status = ClientSetup::Status;   // not nearkit::Status<>

const std::string kExe = "/Applications/Nearkit.app/Contents/MacOS/Nearkit";

Json parsed(const std::string& text)
{
    return Json::parse(text);
}

unsigned permissions(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string backupOf(const std::string& config)
{
    return config + ".before-tarsel-nearkit";
}

TEST(ConfigRegistration, ServerEntryAndMergedServers)
{
    EXPECT_EQ(serverEntry(kExe), parsed(R"({"command":")" + kExe + R"(","args":["--mcp"]})"));

    const Json entry = serverEntry(kExe);
    struct Case { const char* name; Json current; Json expected; };
    const Case cases[] = {
        { "nothing", Json(), Json { { "tarsel-nearkit", entry } } },
        { "an array", Json::array({ 1 }), Json { { "tarsel-nearkit", entry } } },
        { "a text", "servers", Json { { "tarsel-nearkit", entry } } },
        { "an empty object", Json::object(), Json { { "tarsel-nearkit", entry } } },
        { "other servers stay", parsed(R"({"a":{"command":"x","env":{"K":"v"}},"z":null})"),
          Json { { "a", parsed(R"({"command":"x","env":{"K":"v"}})") }, { "z", nullptr }, { "tarsel-nearkit", entry } } },
        { "an old entry is replaced whole",
          parsed(R"({"tarsel-nearkit":{"command":"/old","args":["--mcp","-v"],"env":{"A":"1"},"type":"stdio"}})"),
          Json { { "tarsel-nearkit", entry } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mergedServers(c.current, kExe), c.expected);
    }
}

TEST(ConfigRegistration, VsCodeKeepsItsServersUnderServersWithTheirType)
{
    TempFolder home;
    std::string config = home.write("Code/User/mcp.json",
        R"({"inputs":[{"id":"key","type":"promptString"}],"servers":{"github":{"type":"http","url":"https://x"}},)"
        R"("mcpServers":{"tarsel-nearkit":{"command":"/not/read/by/vs/code"}}})");
    ASSERT_TRUE(writeConfig(config, kExe, ConfigFormat::vsCodeJson));
    EXPECT_EQ(parsed(readFile(config)),
              parsed(R"({"inputs":[{"id":"key","type":"promptString"}],"mcpServers":{"tarsel-nearkit":{"command":"/not/read/by/vs/code"}},)"
                     R"("servers":{"github":{"type":"http","url":"https://x"},)"
                     R"("tarsel-nearkit":{"type":"stdio","command":")" + kExe + R"(","args":["--mcp"]}}})"));
    EXPECT_EQ(fileKind(backupOf(config)), FileKind::File);
}

// VS Code and Gemini CLI read JSON with comments, and their users write it by hand.
TEST(ConfigRegistration, JsonWithCommentsKeepsEveryOtherByte)
{
    const std::string head = "// Servers for work. Keep the GitHub one first!\n{\n\t/* the list */\n\t\"%s\": {\n"
                             "\t\t\"github\": { \"url\": \"https://x\" }, // token in env\n\n";
    const std::string tail = "\t},\n\t\"inputs\": [],\n}\n";
    struct Case { const char* name; Client client; const char* servers; };
    const Case cases[] = {
        { "VS Code", Client::vsCode, "servers" },
        { "Gemini CLI", Client::gemini, "mcpServers" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        auto places = Places::insideHome(home.path());
        std::string start = head;
        start.replace(start.find("%s"), 2, c.servers);
        const std::string original = start + "\t\t\"old\": {},\n" + tail;
        std::string config = home.write(configFile(c.client, places).substr(home.path().size() + 1), original);
        ConfigFormat format = configFormat(c.client);

        ASSERT_TRUE(writeConfig(config, kExe, format));
        std::string written = readFile(config);
        EXPECT_TRUE(written.starts_with(start + "\t\t\"old\": {},\n\t\t\"tarsel-nearkit\": {\n")) << written;
        EXPECT_TRUE(written.ends_with("\t\t\t\"args\": [\"--mcp\"]\n\t\t},\n" + tail)) << written;
        EXPECT_EQ(readFile(backupOf(config)), original);
        EXPECT_EQ(status(c.client, places, kExe), Status::added());

        // Another copy: only the entry's text changes.
        ASSERT_TRUE(writeConfig(config, "/other/nearkit", format));
        std::string moved = written;
        moved.replace(moved.find(kExe), kExe.size(), "/other/nearkit");
        EXPECT_EQ(readFile(config), moved);
        EXPECT_EQ(status(c.client, places, kExe), Status::addedElsewhere("/other/nearkit"));

        // Taken out, the file is as it was.
        EXPECT_EQ(removeFromConfig(config, format).value(), Removal::removed);
        EXPECT_EQ(readFile(config), original);
        EXPECT_EQ(removeFromConfig(config, format).value(), Removal::wasNotThere);
        EXPECT_EQ(readFile(backupOf(config)), original);

        // Not valid even as JSON with comments: left alone with the message to fix it.
        const std::string broken = "{ \"servers\": { /* unfinished }\n";
        home.write(configFile(c.client, places).substr(home.path().size() + 1), broken);
        EXPECT_EQ(writeConfig(config, kExe, format).error(), Failure::badConfig(config));
        EXPECT_EQ(removeFromConfig(config, format).error(), Failure::badConfig(config));
        EXPECT_EQ(readFile(config), broken);
    }
}

TEST(ConfigRegistration, RemovingTakesOutOnlyTheEntryInEveryFormat)
{
    struct Case { const char* name; ConfigFormat format; std::string original; std::string otherValue; };
    const Case cases[] = {
        { "strict JSON", ConfigFormat::mcpServersJson, R"({"mcpServers":{"other":{"command":"a"}},"theme":"dark"})", "theme" },
        { "Codex TOML with comments", ConfigFormat::codexToml,
          "# mine\nmodel = \"o3\"\n\n[mcp_servers.other]\ncommand = \"a\" # keep\n", "# keep" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        std::string config = home.write("app/config", c.original);
        if (c.original.find("tarsel-nearkit") == std::string::npos) {
            ASSERT_TRUE(writeConfig(config, kExe, c.format));
        }
        auto removed = removeFromConfig(config, c.format);
        ASSERT_TRUE(removed) << removed.error().description();
        EXPECT_EQ(*removed, Removal::removed);
        std::string after = readFile(config);
        EXPECT_EQ(after.find("tarsel-nearkit"), std::string::npos) << after;
        EXPECT_NE(after.find("other"), std::string::npos) << after;
        EXPECT_NE(after.find(c.otherValue), std::string::npos) << after;
        if (c.format == ConfigFormat::codexToml) {
            auto before = toml::Document::parse(c.original);
            auto now = toml::Document::parse(after);
            ASSERT_TRUE(before && now);
            EXPECT_EQ(now->text({ "mcp_servers", "other", "command" }), "a");
            EXPECT_EQ(now->text({ "model" }), before->text({ "model" }));
        }
        EXPECT_EQ(readFile(backupOf(config)), c.original);
    }
    // Nothing there: nothing made.
    TempFolder home;
    EXPECT_EQ(removeFromConfig(home.file("new/mcp.json"), ConfigFormat::vsCodeJson).value(), Removal::wasNotThere);
    EXPECT_EQ(fileKind(home.file("new")), FileKind::Missing);
}

TEST(CodexRegistration, CommentsAndOtherTablesStay)
{
    const std::string entry = "[mcp_servers.tarsel-nearkit]\ncommand = \"" + kExe + "\"\nargs = [ \"--mcp\" ]\n";
    struct Case { const char* name; std::string before; std::string after; };
    const Case cases[] = {
        { "an empty file", "", entry },
        { "added after everything, comments kept",
          "# my settings\nmodel = \"o3\" # the best\n\n[mcp_servers.docs]\n# docs server\ncommand = \"npx\"\nargs = [\"-y\", \"docs\"]\n\n"
          "[mcp_servers.docs.env]\nTOKEN = \"secret\"",
          "# my settings\nmodel = \"o3\" # the best\n\n[mcp_servers.docs]\n# docs server\ncommand = \"npx\"\nargs = [\"-y\", \"docs\"]\n\n"
          "[mcp_servers.docs.env]\nTOKEN = \"secret\"\n\n" + entry },
        { "an old entry and its own tables are replaced where they stood",
          "[profiles.fast]\nmodel = \"mini\"\n\n[mcp_servers.\"tarsel-nearkit\"]\ncommand = \"/old\"\nenv = { A = \"1\" }\n\n"
          "[mcp_servers.tarsel-nearkit.extra]\nx = 1\n\n# after us\n[tui]\nanimations = false\n",
          "[profiles.fast]\nmodel = \"mini\"\n\n" + entry + "\n# after us\n[tui]\nanimations = false\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withCodexServer(c.before, kExe), c.after);
    }
}

TEST(CodexRegistration, EntriesTheTextCannotBeCutFromAreWrittenAnewWithTheSameValues)
{
    struct Case { const char* name; std::string before; };
    const Case cases[] = {
        { "the entry inline in [mcp_servers]", "[mcp_servers]\ntarsel-nearkit = { command = \"/old\" }\nother = { command = \"x\" }\n" },
        { "dotted keys at the top", "mcp_servers.tarsel-nearkit.command = \"/old\"\nmodel = \"o3\"\n" },
        { "mcp_servers is not a table", "mcp_servers = 3\nmodel = \"o3\"\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        std::string config = home.write("codex/config.toml", c.before);
        ASSERT_TRUE(writeConfig(config, kExe, ConfigFormat::codexToml));
        std::string after = readFile(config);
        Places places = Places::insideHome(home.path());
        places.codexHome = home.file("codex");
        EXPECT_EQ(status(Client::codex, places, kExe), Status::added()) << after;
        auto document = toml::Document::parse(after);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->text({ "model" }), toml::Document::parse(c.before)->text({ "model" }));
        EXPECT_EQ(document->text({ "mcp_servers", "other", "command" }),
                  toml::Document::parse(c.before)->text({ "mcp_servers", "other", "command" }));
        EXPECT_EQ(readFile(backupOf(config)), c.before);
    }
}

TEST(CodexRegistration, EntriesTheTextCannotBeCutFromAreRemovedKeepingEveryOtherValue)
{
    struct Case { const char* name; std::string before; };
    const Case cases[] = {
        { "mcp_servers inline at the top",
          "model = \"o3\"\nmcp_servers = { tarsel-nearkit = { command = \"/x\" }, other = { command = \"a\" } }\n" },
        { "the entry inline in [mcp_servers]",
          "model = \"o3\"\n[mcp_servers]\ntarsel-nearkit = { command = \"/x\", args = [\"--mcp\"] }\nother = { command = \"a\" }\n" },
        { "dotted keys at the top",
          "model = \"o3\"\nmcp_servers.tarsel-nearkit.command = \"/x\"\nmcp_servers.other.command = \"a\"\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        std::string config = home.write("codex/config.toml", c.before);
        auto removed = removeFromConfig(config, ConfigFormat::codexToml);
        ASSERT_TRUE(removed) << removed.error().description();
        EXPECT_EQ(*removed, Removal::removed);
        auto before = toml::Document::parse(c.before);
        auto after = toml::Document::parse(readFile(config));
        ASSERT_TRUE(before && after) << readFile(config);
        toml::Document expected = *before;
        expected.removeMember("mcp_servers", "tarsel-nearkit", toml::Document::EmptyTable::Keep);
        EXPECT_TRUE(*after == expected) << readFile(config);
        EXPECT_EQ(after->text({ "mcp_servers", "other", "command" }), "a");
        EXPECT_EQ(readFile(backupOf(config)), c.before);
        EXPECT_EQ(removeFromConfig(config, ConfigFormat::codexToml).value(), Removal::wasNotThere);
    }
}

TEST(CodexRegistration, AnAwkwardPathSurvivesTheRoundTrip)
{
    TempFolder home;
    const std::string awkward = "/opt/My \"Apps\"/it's\\x\t앱/nearkit";
    std::string config = home.write("codex/config.toml", "# keep me\n");
    ASSERT_TRUE(writeConfig(config, awkward, ConfigFormat::codexToml));
    Places places = Places::insideHome(home.path());
    places.codexHome = home.file("codex");
    EXPECT_EQ(status(Client::codex, places, awkward), Status::added()) << readFile(config);
    EXPECT_EQ(readFile(config).rfind("# keep me\n", 0), 0u);
}

TEST(CodexRegistration, WhatIsNotTomlIsLeftAlone)
{
    for (std::string text : { std::string("[mcp_servers\ncommand = 1\n"), std::string("a = 1\na = 2\n"),
                              std::string("{\"mcp_servers\": {}}"), std::string("x = \"\xff\"\n") }) {
        SCOPED_TRACE(text);
        TempFolder home;
        std::string config = home.write("config.toml", text);
        EXPECT_EQ(writeConfig(config, kExe, ConfigFormat::codexToml).error(), Failure::badConfig(config));
        EXPECT_EQ(readFile(config), text);
        EXPECT_EQ(fileKind(backupOf(config)), FileKind::Missing);
    }
}

TEST(ConfigRegistration, NewFileInNewFoldersHasExactlyTheEntry)
{
    TempFolder home;
    std::string config = configFile(Client::claudeDesktop, Places::insideHome(home.path()));
    ASSERT_TRUE(writeConfig(config, kExe));
    EXPECT_EQ(readFile(config),
              "{\n"
              "  \"mcpServers\" : {\n"
              "    \"tarsel-nearkit\" : {\n"
              "      \"args\" : [\n"
              "        \"--mcp\"\n"
              "      ],\n"
              "      \"command\" : \"/Applications/Nearkit.app/Contents/MacOS/Nearkit\"\n"
              "    }\n"
              "  }\n"
              "}\n");
    EXPECT_EQ(folderListing(parentFolder(config)), std::vector<std::string> { "claude_desktop_config.json" });
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(permissions(config), 0666u & ~mask);
}

TEST(ConfigRegistration, RegisteringCursorMakesItInstalledAndAdded)
{
    if (fileKind("/Applications/Cursor.app") != FileKind::Missing)
        GTEST_SKIP() << "/Applications/Cursor.app exists on this machine";
    TempFolder home;
    EXPECT_EQ(status(Client::cursor, Places::insideHome(home.path()), kExe), Status::notInstalled());
    ASSERT_TRUE(writeConfig(configFile(Client::cursor, Places::insideHome(home.path())), kExe));
    EXPECT_EQ(status(Client::cursor, Places::insideHome(home.path()), kExe), Status::added());
    ASSERT_TRUE(writeConfig(configFile(Client::cursor, Places::insideHome(home.path())), "/elsewhere/nearkit"));
    EXPECT_EQ(status(Client::cursor, Places::insideHome(home.path()), kExe), Status::addedElsewhere("/elsewhere/nearkit"));
}

TEST(ConfigRegistration, EverythingElseStaysAndTheBackupKeepsTheFirstState)
{
    TempFolder home;
    const std::string original =
        "{\"zeta\": [1, 2.5, -3e-7, true, null, {\"deep\": {\"deeper\": [\"\\u00e9\", \"\\/path\", \"\\ud55c\"]}}],\n"
        "  \"mcpServers\": {\"tarsel-nearkit\": {\"command\": \"/old/nearkit\", \"env\": {\"X\": \"1\"}},\n"
        "                 \"filesystem\": {\"command\": \"npx\", \"args\": [\"-y\", \"server\", \"/Users/me\"]}},\n"
        "  \"alpha\": {\"b\": 2, \"a\": 1}, \"big\": 18446744073709551615, \"negative\": -9223372036854775808}";
    std::string config = home.write("config.json", original);
    chmod(config.c_str(), 0640);

    ASSERT_TRUE(writeConfig(config, kExe));
    Json expected = parsed(original);
    expected["mcpServers"]["tarsel-nearkit"] = serverEntry(kExe);
    std::string written = readFile(config);
    EXPECT_EQ(parsed(written), expected);
    EXPECT_EQ(readFile(backupOf(config)), original);
    EXPECT_EQ(permissions(config), 0640u);
    EXPECT_EQ(permissions(backupOf(config)), 0640u);
    // Sorted keys, one member per line, slashes as they are, non-ASCII as it is.
    EXPECT_LT(written.find("\"alpha\""), written.find("\"big\""));
    EXPECT_LT(written.find("\"filesystem\""), written.find("\"tarsel-nearkit\""));
    EXPECT_NE(written.find("    \"a\" : 1,\n    \"b\" : 2\n"), std::string::npos);
    EXPECT_EQ(written.find("\\/"), std::string::npos);
    EXPECT_NE(written.find("\"/path\""), std::string::npos);
    EXPECT_NE(written.find("\"é\""), std::string::npos);
    EXPECT_NE(written.find("18446744073709551615"), std::string::npos);
    EXPECT_NE(written.find("-9223372036854775808"), std::string::npos);

    // Later registrations leave the backup alone, even when the file changed in between.
    home.write("config.json", R"({"changed":true})");
    ASSERT_TRUE(writeConfig(config, "/other/nearkit"));
    EXPECT_EQ(readFile(backupOf(config)), original);
    EXPECT_EQ(parsed(readFile(config)), parsed(R"({"changed":true,"mcpServers":{"tarsel-nearkit":{"command":"/other/nearkit","args":["--mcp"]}}})"));
    EXPECT_EQ(folderListing(home.path()), (std::vector<std::string> { "config.json", "config.json.before-tarsel-nearkit" }));
}

TEST(ConfigRegistration, SmallFilesWithoutABackup)
{
    struct Case { const char* name; std::string original; Json expected; };
    const Case cases[] = {
        { "an empty file", "", parsed(R"({"mcpServers":{"tarsel-nearkit":{"command":"/n","args":["--mcp"]}}})") },
        { "mcpServers that is not an object", R"({"mcpServers":"none","keep":[]})",
          parsed(R"({"keep":[],"mcpServers":{"tarsel-nearkit":{"command":"/n","args":["--mcp"]}}})") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        std::string config = home.write("mcp.json", c.original);
        ASSERT_TRUE(writeConfig(config, "/n"));
        EXPECT_EQ(parsed(readFile(config)), c.expected);
        EXPECT_EQ(fileKind(backupOf(config)) != FileKind::Missing, !c.original.empty());
    }
}

TEST(ConfigRegistration, AnExistingBackupIsNeverReplaced)
{
    TempFolder home;
    std::string config = home.write("mcp.json", R"({"a":1})");
    home.write("mcp.json.before-tarsel-nearkit", "the user's own");
    ASSERT_TRUE(writeConfig(config, kExe));
    EXPECT_EQ(readFile(backupOf(config)), "the user's own");
}

TEST(ConfigRegistration, WhatIsNotStrictJsonIsLeftAlone)
{
    std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    struct Case { const char* name; std::string text; };
    const Case cases[] = {
        { "a comment line", "// my servers\n{\"mcpServers\":{}}" },
        { "a block comment", "{/* none yet */}" },
        { "a trailing comma", "{\"mcpServers\":{\"a\":{\"command\":\"x\"},}}" },
        { "a duplicate key at the top", "{\"mcpServers\":{},\"mcpServers\":{\"a\":{}}}" },
        { "a duplicate key deep down", "{\"x\":[{\"k\":1,\"k\":2}]}" },
        { "an array", "[]" },
        { "a text", "\"mcpServers\"" },
        { "a number", "42" },
        { "null", "null" },
        { "Latin-1 in a text", "{\"name\":\"caf\xe9\"}" },
        { "an overlong UTF-8 slash", "{\"p\":\"\xc0\xaf\"}" },
        { "a NUL byte", std::string("{\"a\":1}\0", 8) },
        { "cut off", "{\"mcpServers\":{\"a\":" },
        { "two objects", "{}{}" },
        { "nested deeper than any configuration", deep },
        { "single quotes", "{'mcpServers':{}}" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        std::string config = home.write("Library/Application Support/Claude/claude_desktop_config.json", c.text);
        auto written = writeConfig(config, kExe);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), Failure::badConfig(config));
        EXPECT_EQ(written.error().description(), "Could not read " + config + ". Fix or remove the file, then try again.");
        EXPECT_EQ(readFile(config), c.text);
        EXPECT_EQ(folderListing(parentFolder(config)), std::vector<std::string> { "claude_desktop_config.json" });
    }
}

TEST(ConfigRegistration, AFolderInPlaceOfTheFileIsBadConfig)
{
    TempFolder home;
    std::string config = home.file(".cursor/mcp.json");
    makeFolders(config);
    auto written = writeConfig(config, kExe);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), Failure::badConfig(config));
}

TEST(ConfigRegistration, ASymbolicLinkStaysAndItsTargetIsReplaced)
{
    TempFolder home;
    const std::string original = R"({"theme":"dark"})";
    std::string target = home.write("dotfiles/cursor/mcp.json", original);
    chmod(target.c_str(), 0600);
    makeFolders(home.file(".cursor"));
    std::string link = home.file(".cursor/mcp.json");
    ASSERT_EQ(symlink("../dotfiles/cursor/mcp.json", link.c_str()), 0);

    ASSERT_TRUE(writeConfig(link, kExe));
    char pointsTo[256] = {};
    ASSERT_GT(readlink(link.c_str(), pointsTo, sizeof pointsTo - 1), 0);
    EXPECT_STREQ(pointsTo, "../dotfiles/cursor/mcp.json");
    EXPECT_EQ(parsed(readFile(target))["theme"], "dark");
    EXPECT_EQ(parsed(readFile(target))["mcpServers"]["tarsel-nearkit"], serverEntry(kExe));
    EXPECT_EQ(permissions(target), 0600u);
    EXPECT_EQ(readFile(backupOf(link)), original);
    EXPECT_EQ(folderListing(home.file("dotfiles/cursor")), std::vector<std::string> { "mcp.json" });

    // A link to a file that is not there yet: the file is made where the link points.
    std::string dangling = home.file(".cursor/other.json");
    ASSERT_EQ(symlink("../dotfiles/cursor/other.json", dangling.c_str()), 0);
    ASSERT_TRUE(writeConfig(dangling, kExe));
    EXPECT_EQ(parsed(readFile(home.file("dotfiles/cursor/other.json")))["mcpServers"]["tarsel-nearkit"], serverEntry(kExe));
}

TEST(ConfigRegistration, ExecutablePathsAreWrittenAsTheyAre)
{
    const std::string paths[] = {
        "/Applications/My Apps/Nearkit.app/Contents/MacOS/Nearkit",
        "/Users/o'brien/Apps/\"Near\"kit\\/Nearkit",
        "/home/me/bin/near\nkit\ttab",
        "/Users/한글/앱/Nearkit — 도구.app/Nearkit",
        "/x/\x01control",
    };
    for (const std::string& exe : paths) {
        SCOPED_TRACE(exe);
        TempFolder home;
        makeFolders(home.file(".cursor"));
        ASSERT_TRUE(writeConfig(configFile(Client::cursor, Places::insideHome(home.path())), exe));
        EXPECT_EQ(parsed(readFile(configFile(Client::cursor, Places::insideHome(home.path()))))["mcpServers"]["tarsel-nearkit"]["command"], exe);
        EXPECT_EQ(status(Client::cursor, Places::insideHome(home.path()), exe), Status::added());
    }
}

TEST(ConfigRegistration, AnExecutablePathThatIsNotUtf8CannotBeWritten)
{
    TempFolder home;
    std::string config = home.write("mcp.json", R"({"a":1})");
    auto written = writeConfig(config, "/opt/caf\xe9/nearkit");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), Failure::writeFailed(config));
    EXPECT_EQ(written.error().description(), "Could not write " + config + ".");
    EXPECT_EQ(readFile(config), R"({"a":1})");
}

TEST(ConfigRegistration, AHundredMegabyteFileKeepsEveryByteOfItsValues)
{
    TempFolder home;
    const std::string big(100 * 1024 * 1024, 'x');
    const std::string original = R"({"mcpServers":{"other":{"command":"a"}},"history":")" + big + R"("})";
    std::string config = home.write("config.json", original);
    ASSERT_TRUE(writeConfig(config, kExe));
    EXPECT_TRUE(readFile(config) ==
                "{\n"
                "  \"history\" : \"" + big + "\",\n"
                "  \"mcpServers\" : {\n"
                "    \"other\" : {\n"
                "      \"command\" : \"a\"\n"
                "    },\n"
                "    \"tarsel-nearkit\" : {\n"
                "      \"args\" : [\n"
                "        \"--mcp\"\n"
                "      ],\n"
                "      \"command\" : \"" + kExe + "\"\n"
                "    }\n"
                "  }\n"
                "}\n");
    EXPECT_TRUE(readFile(backupOf(config)) == original);
}

// Faults that need a process of their own: another user, a file size limit, a second writer.

std::string configReachableByOthers(const TempFolder& home, const std::string& original)
{
    std::string config = home.write("Library/Application Support/Claude/claude_desktop_config.json", original);
    chmod(home.path().c_str(), 0755);   // let another user reach it
    for (const char* folder : { "Library", "Library/Application Support", "Library/Application Support/Claude" })
        chmod(home.file(folder).c_str(), 0755);
    chmod(config.c_str(), 0644);
    return config;
}

TEST(ConfigRegistration, AReadOnlyFolderOrFileLeavesTheFileAsItWas)
{
    struct Case { const char* name; bool fileReadOnly; };
    const Case cases[] = { { "a read-only folder", false }, { "a read-only file in a folder open to all", true } };
    auto setpriv = onPath("setpriv");
    if (getuid() == 0 && !setpriv)
        GTEST_SKIP() << "running as root without setpriv: cannot run the writer as a user the file refuses";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        const std::string original = R"({"mcpServers":{"other":{"command":"a"}}})";
        std::string config = configReachableByOthers(home, original);
        std::string folder = parentFolder(config);
        std::vector<std::string> command;
        if (getuid() == 0) {
            // Owned by root: for "nobody" the file, or the folder, is read-only.
            if (c.fileReadOnly)
                chmod(folder.c_str(), 0777);
            command = { *setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", registrationHelper(), config, kExe };
        } else {
            chmod(c.fileReadOnly ? config.c_str() : folder.c_str(), c.fileReadOnly ? 0444 : 0555);
            command = { registrationHelper(), config, kExe };
        }
        auto run = runProcess(command);
        chmod(folder.c_str(), 0755);
        ASSERT_EQ(run.status, 1) << run.output << run.error;
        EXPECT_EQ(run.output, "Could not write " + config + ".\n");
        EXPECT_EQ(readFile(config), original);
        EXPECT_EQ(folderListing(folder), std::vector<std::string> { "claude_desktop_config.json" });
    }
}

TEST(ConfigRegistration, AFullDiskLeavesTheFileAsItWas)
{
    struct Case { const char* name; size_t limit; std::vector<std::string> leftInFolder; };
    std::string original = R"({"mcpServers":{"other":{"command":"/usr/bin/other-server","args":["--stdio"]}},"padding":")"
        + std::string(100, 'p') + R"("})";
    const Case cases[] = {
        // Room for the copy of the old bytes, not for the longer new ones.
        { "room for the backup only", original.size() + 10,
          { "claude_desktop_config.json", "claude_desktop_config.json.before-tarsel-nearkit" } },
        { "no room at all", 20, { "claude_desktop_config.json" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        std::string config = home.write("Library/Application Support/Claude/claude_desktop_config.json", original);
        auto run = runProcess({ registrationHelper(), config, kExe, std::to_string(c.limit) });
        ASSERT_EQ(run.status, 1) << run.output << run.error;
        EXPECT_EQ(run.output, "Could not write " + config + ".\n");
        EXPECT_EQ(readFile(config), original);
        EXPECT_EQ(folderListing(parentFolder(config)), c.leftInFolder);
    }
}

TEST(ConfigRegistration, RegistrationsAtTheSameMomentNeverLeaveHalfAFile)
{
    const std::string original = R"({"mcpServers":{"other":{"command":"a"}},"settings":{"n":1}})";
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        TempFolder home;
        std::string config = home.write(".cursor/mcp.json", original);
        std::vector<std::unique_ptr<ChildProcess>> writers;
        for (int i = 0; i < 8; ++i)
            writers.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string> { registrationHelper(), config, "/copy" + std::to_string(i) + "/nearkit" }));
        for (auto& writer : writers) {
            writer->closeInput();
            EXPECT_EQ(writer->wait(60s), 0) << writer->readRemaining();
        }
        auto final = parseStrictJson(readFile(config));
        ASSERT_TRUE(final && final->is_object());
        EXPECT_EQ((*final)["settings"], parsed(R"({"n":1})"));
        EXPECT_EQ((*final)["mcpServers"]["other"], parsed(R"({"command":"a"})"));
        std::string command = (*final)["mcpServers"]["tarsel-nearkit"]["command"];
        EXPECT_TRUE(command.starts_with("/copy") && command.ends_with("/nearkit")) << command;
        EXPECT_EQ(readFile(backupOf(config)), original);
        EXPECT_EQ(folderListing(home.file(".cursor")), (std::vector<std::string> { "mcp.json", "mcp.json.before-tarsel-nearkit" }));
    }
}

}
}

namespace nearkit::test {
namespace {

using namespace ClientSetup;

TEST(ConfigRemoval, TakesOutOnlyNearkitsEntry)
{
    const std::string ours = "[mcp_servers.tarsel-nearkit]\ncommand = \"/usr/bin/nearkit\"\nargs = [ \"--mcp\" ]\n";
    struct Case { const char* name; ConfigFormat format; std::string before; std::string after; };
    const Case cases[] = {
        { "json: the other servers and members stay", ConfigFormat::mcpServersJson,
          R"({"mcpServers":{"docs":{"command":"npx"},"tarsel-nearkit":{"command":"/usr/bin/nearkit","args":["--mcp"]}},"theme":"dark"})",
          "{\n  \"mcpServers\" : {\n    \"docs\" : {\n      \"command\" : \"npx\"\n    }\n  },\n  \"theme\" : \"dark\"\n}\n" },
        { "json without our entry is left byte for byte", ConfigFormat::mcpServersJson,
          "{ \"mcpServers\": { \"docs\": {} } }", "{ \"mcpServers\": { \"docs\": {} } }" },
        { "vs code keeps its servers under servers, and the rest of its text as written", ConfigFormat::vsCodeJson,
          R"({"servers":{"tarsel-nearkit":{"type":"stdio"}},"mcpServers":{"tarsel-nearkit":{}}})",
          R"({"servers":{},"mcpServers":{"tarsel-nearkit":{}}})" },
        { "toml: comments and other tables stay", ConfigFormat::codexToml,
          "# mine\nmodel = \"o3\"\n\n" + ours + "\n# after us\n[tui]\nanimations = false\n",
          "# mine\nmodel = \"o3\"\n\n# after us\n[tui]\nanimations = false\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        std::string config = home.write("config", c.before);
        ASSERT_TRUE(removeFromConfig(config, c.format));
        EXPECT_EQ(readFile(config), c.after);
        // The first state is kept once, as for an addition; a file left alone needs none.
        EXPECT_EQ(fileKind(config + ".before-tarsel-nearkit") != FileKind::Missing, c.after != c.before);
    }
}

TEST(ConfigRemoval, AFileThatIsNotItsFormatIsLeftAloneAndNoFileIsNothingToDo)
{
    TempFolder home;
    std::string commented = home.write("mcp.json", "{ // mine\n \"mcpServers\": {} }");
    auto removed = removeFromConfig(commented, ConfigFormat::mcpServersJson);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), Failure::badConfig(commented));
    EXPECT_EQ(readFile(commented), "{ // mine\n \"mcpServers\": {} }");

    EXPECT_TRUE(removeFromConfig(home.file("none/mcp.json"), ConfigFormat::mcpServersJson));
    EXPECT_EQ(fileKind(home.file("none")), FileKind::Missing);
}

TEST(Registration, ConnectRefusesAPathThatIsUnknownOrWouldGoAway)
{
    TempFolder home;
    Places places = Places::insideHome(home.path());
    struct Case { const char* executable; Failure failure; };
    const Case cases[] = {
        { "", Failure::executableUnknown() },
        { "/tmp/.mount_NearkiXyz/usr/bin/nearkit", Failure::notInApplications("/tmp/.mount_NearkiXyz/usr/bin/nearkit") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        auto connected = connect(Client::cursor, places, c.executable);
        ASSERT_FALSE(connected);
        EXPECT_EQ(connected.error(), c.failure);
        EXPECT_EQ(fileKind(configFile(Client::cursor, places)), FileKind::Missing) << "nothing may be written";
    }
    ASSERT_TRUE(connect(Client::cursor, places, "/usr/bin/nearkit"));
    EXPECT_EQ(status(Client::cursor, places, "/usr/bin/nearkit"), Status::added());
    ASSERT_TRUE(disconnect(Client::cursor, places));
    EXPECT_EQ(status(Client::cursor, places, "/usr/bin/nearkit"), Status::notAdded());
}

}
}
