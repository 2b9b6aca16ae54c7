#include "setup/ClientSetup.h"
#include "setup/SetupTestSupport.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"

#include "base/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace nearkit::test {
namespace {

using namespace ClientSetup;
using Status = ClientSetup::Status;   // not nearkit::Status<>

const std::string kExe = "/Applications/Nearkit.app/Contents/MacOS/Nearkit";

TEST(TerminalCommand, QuotesThePathOnlyWhenTheShellWouldMisreadIt)
{
    struct Case { const char* name; std::string executable; std::string expected; };
    const std::string prefix = "claude mcp add --scope user tarsel-nearkit -- ";
    const Case cases[] = {
        { "plain", kExe, prefix + kExe + " --mcp" },
        { "letters, digits, slashes, dots, hyphens, underscores", "/opt/near_kit-2.0/bin/Nearkit",
          prefix + "/opt/near_kit-2.0/bin/Nearkit --mcp" },
        { "non-ASCII letters are not special", "/Users/한글/Nearkit", prefix + "/Users/한글/Nearkit --mcp" },
        { "a space", "/Applications/Tarsel Nearkit.app/Nearkit", prefix + "'/Applications/Tarsel Nearkit.app/Nearkit' --mcp" },
        { "a tab", "/a\tb", prefix + "'/a\tb' --mcp" },
        { "a line feed", "/a\nb", prefix + "'/a\nb' --mcp" },
        { "a carriage return", "/a\rb", prefix + "'/a\rb' --mcp" },
        { "a no-break space", "/a\u00a0b", prefix + "'/a\u00a0b' --mcp" },
        { "an ideographic space", "/a\u3000b", prefix + "'/a\u3000b' --mcp" },
        { "a line separator", "/a\u2028b", prefix + "'/a\u2028b' --mcp" },
        { "an apostrophe", "/Users/o'brien/Nearkit", prefix + "'/Users/o'\\''brien/Nearkit' --mcp" },
        { "two apostrophes and a space", "/a 'b'", prefix + "'/a '\\''b'\\''' --mcp" },
        { "a tilde", "~/Nearkit", prefix + "'~/Nearkit' --mcp" },
        { "a number sign", "/opt/#1/Nearkit", prefix + "'/opt/#1/Nearkit' --mcp" },
        { "bytes that are not UTF-8", "/opt/caf\xe9/Nearkit", prefix + "'/opt/caf\xe9/Nearkit' --mcp" },
        { "empty", "", prefix + " --mcp" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminalCommand(c.executable), c.expected);
    }
    for (char special : std::string("\"\\$`!&;|<>()*?[]{}")) {
        SCOPED_TRACE(std::string(1, special));
        std::string path = std::string("/x") + special + "y";
        EXPECT_EQ(terminalCommand(path), prefix + "'" + path + "' --mcp");
    }
}

TEST(TerminalCommand, TheShellReadsBackTheExactPath)
{
    auto shell = onPath("sh");
    if (!shell)
        GTEST_SKIP() << "no sh on PATH";
    TempFolder home;
    // A stand-in claude that shows the argument it got for the executable.
    writeExecutable(home.file("bin/claude"), "#!/bin/sh\nprintf '%s' \"$7\"\n");
    for (std::string exe : { kExe, std::string("/a b/o'brien/\"q\"/$HOME/`id`/!x/#/~/\n/한글"), std::string("/opt/caf\xe9") }) {
        SCOPED_TRACE(exe);
        auto run = runProcess({ *shell, "-c", terminalCommand(exe) }, { { "PATH", home.file("bin") + ":/usr/bin:/bin" } });
        EXPECT_EQ(run.status, 0) << run.error;
        EXPECT_EQ(run.output, exe);
    }
}

// Puts a stand-in `claude` at the first candidate place of `home`.
std::string installClaude(const TempFolder& home, std::string_view script)
{
    std::string path = home.file(".local/bin/claude");
    writeExecutable(path, "#!/bin/sh\n" + std::string(script));
    return path;
}

TEST(RunClaude, CollectsOutputAndJudgesByExitStatus)
{
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> arguments;
        nearkit::Result<std::string, Failure> expected;
    };
    const Case cases[] = {
        { "output and error in one text", "echo out\necho err >&2\n", {}, std::string("out\nerr\n") },
        { "arguments arrive one by one, untouched", "printf '[%s]' \"$@\"\n",
          { "mcp", "add", "--", "/a b/it's \"x\"\n$HOME *", "", "--mcp" },
          std::string("[mcp][add][--][/a b/it's \"x\"\n$HOME *][][--mcp]") },
        { "an error and status 1: trimmed for the sentence",
          "printf '\\n\\n  Error: MCP server tarsel-nearkit already exists in user config \\n\\n' >&2\nexit 1\n", {},
          fail(Failure::claudeFailed("Error: MCP server tarsel-nearkit already exists in user config")) },
        { "success keeps the text untrimmed", "printf '  done \\n\\n'\n", {}, std::string("  done \n\n") },
        { "bytes that are not UTF-8", "printf 'caf\\351 \\377\\n'\n", {}, std::string("caf\uFFFD \uFFFD\n") },
        { "standard input is at its end from the start",
          "if IFS= read -r line; then echo \"read: $line\"; else echo 'end of input'; fi\n", {}, std::string("end of input\n") },
        { "ended by a signal", "echo going\nkill -9 $$\n", {}, fail(Failure::claudeFailed("going")) },
        { "status 2 without a word", "exit 2\n", {}, fail(Failure::claudeFailed("")) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        auto result = runClaude(installClaude(home, c.script), c.arguments);
        ASSERT_EQ(result.hasValue(), c.expected.hasValue()) << (result ? *result : result.error().description());
        if (result)
            EXPECT_EQ(*result, *c.expected);
        else
            EXPECT_EQ(result.error(), c.expected.error());
    }
}

TEST(RunClaude, AChildThatWritesMoreThanAPipeHoldsIsReadToTheEnd)
{
    TempFolder home;
    // Both streams, interleaved, about 300 KB, and it never reads its input.
    auto chatty = runClaude(installClaude(home, "i=0\nwhile [ $i -lt 5000 ]; do\n"
                                                "  echo \"line $i of standard output, padded to be long enough\"\n"
                                                "  echo \"line $i of standard error, padded to be long enough\" >&2\n"
                                                "  i=$((i+1))\ndone\n"), {});
    ASSERT_TRUE(chatty);
    EXPECT_EQ(std::count(chatty->begin(), chatty->end(), '\n'), 10000);
    EXPECT_NE(chatty->find("line 4999 of standard error"), std::string::npos);

    auto flood = runClaude(installClaude(home, "head -c 1048576 /dev/zero | tr '\\0' x\nexit 1\n"), {});
    ASSERT_FALSE(flood);
    EXPECT_EQ(flood.error(), Failure::claudeFailed(std::string(1048576, 'x')));
}

TEST(RunClaude, AToolThatHangsIsEndedAtTheTimeLimit)
{
    TempFolder home;
    // It hangs in a child of its own that holds the pipe, as a tool waiting on a helper does.
    std::string claude = installClaude(home, "echo waiting\nsleep 600 &\necho $! > " + shellQuoted(home.file("helper"))
                                                 + "\nwait\n");
    // Returning at all shows it: waiting for the helper, which holds the pipe, would outlast the test.
    auto result = runClaude(claude, { "mcp", "add" }, std::chrono::milliseconds(500));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Failure::claudeTimedOut());
    // The helper went with it (dead, though perhaps not yet reaped by whoever inherited it).
    std::string stat = "/proc/" + readFile(home.file("helper")).substr(0, readFile(home.file("helper")).find('\n')) + "/stat";
    auto running = [&] {
        std::string text = fileKind(stat) == FileKind::Missing ? "" : readFile(stat);
        size_t state = text.rfind(") ");
        return state != std::string::npos && text[state + 2] != 'Z';
    };
    EXPECT_TRUE(eventually([&] { return !running(); })) << "the hanging tool's own child is still running";
    EXPECT_EQ(kClaudeTimeLimit, std::chrono::seconds(30));
}

TEST(RunClaude, AToolThatCannotStartIsAFailureWithTheReason)
{
    TempFolder home;
    std::string notExecutable = home.write("claude-plain", "#!/bin/sh\necho hi\n");
    chmod(notExecutable.c_str(), 0644);
    std::string badInterpreter = home.file("claude-bad");
    writeExecutable(badInterpreter, "#!/nonexistent/interpreter\n");
    struct Case { const char* name; std::string path; std::string reason; };
    const Case cases[] = {
        { "missing", home.file("no-such-claude"), "No such file or directory" },
        { "not executable", notExecutable, "Permission denied" },
        { "its interpreter is missing", badInterpreter, "No such file or directory" },
        { "a folder", home.path(), "Permission denied" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = runClaude(c.path, { "mcp", "add" });
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), Failure::claudeFailed(c.reason));
        EXPECT_EQ(result.error().description(), "claude mcp add failed: " + c.reason);
    }
}

TEST(RunClaude, TheChildSeesOurEnvironmentWithTheWiderPath)
{
    TempFolder home;
    std::string claude = installClaude(home, "printf '%s|%s' \"$PATH\" \"$NEARKIT_TEST_MARK\"\n");
    {
        ScopedEnvironment environment({ { "PATH", "/custom/bin:/usr/bin" }, { "NEARKIT_TEST_MARK", "kept" } });
        EXPECT_EQ(runClaude(claude, {}).valueOr(""), "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/custom/bin:/usr/bin|kept");
    }
    {
        ScopedEnvironment environment({ { "PATH", std::nullopt }, { "NEARKIT_TEST_MARK", std::nullopt } });
        EXPECT_EQ(runClaude(claude, {}).valueOr(""), "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:|");
    }
}

TEST(RegisterWithClaudeCode, WithoutClaudeAnywhere)
{
    TempFolder home;
    auto result = registerWithClaudeCode(Places::insideHome(home.path()), kExe);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Failure::claudeNotFound());
    EXPECT_EQ(result.error().description(), "The claude command was not found. Copy the command and run it in a terminal.");
}

// A stand-in that logs each call and, for `add`, writes the entry the way the real tool does.
std::string standIn(const TempFolder& home, std::string_view onRemove, std::string_view onAdd)
{
    return "printf '[%s]' \"$@\" >> " + shellQuoted(home.file("calls")) + "\n"
         + "printf '\\n' >> " + shellQuoted(home.file("calls")) + "\n"
         + "case \"$2\" in\n"
         + "remove) " + std::string(onRemove) + " ;;\n"
         + "add) " + std::string(onAdd) + " ;;\n"
         + "esac\n";
}

std::string writesEntry(const TempFolder& home)
{
    return "exec " + shellQuoted(registrationHelper()) + " " + shellQuoted(home.file(".claude.json")) + " \"$7\"";
}

TEST(RegisterWithClaudeCode, RemovesAddsAndConfirms)
{
    const std::string removeCall = "[mcp][remove][--scope][user][tarsel-nearkit]\n";
    const std::string addCall = "[mcp][add][--scope][user][tarsel-nearkit][--][" + kExe + "][--mcp]\n";
    enum class AddDoes { WriteEntry, FailLoudly, SucceedWithoutEntry };
    struct Case {
        const char* name;
        std::optional<std::string> config;
        std::string onRemove;
        AddDoes onAdd;
        std::string calls;
        std::optional<Failure> failure;
    };
    const Case cases[] = {
        { "already added: nothing runs", R"({"mcpServers":{"tarsel-nearkit":{"command":")" + kExe + R"("}}})", "exit 0",
          AddDoes::WriteEntry, "", std::nullopt },
        { "no configuration yet: add only", std::nullopt, "exit 0", AddDoes::WriteEntry, addCall, std::nullopt },
        { "another copy registered: remove, then add", R"({"mcpServers":{"tarsel-nearkit":{"command":"/Volumes/N/Nearkit"}}})",
          "exit 0", AddDoes::WriteEntry, removeCall + addCall, std::nullopt },
        { "a failing remove is ignored", R"({"mcpServers":{"tarsel-nearkit":{"args":[]}}})", "echo nope; exit 1",
          AddDoes::WriteEntry, removeCall + addCall, std::nullopt },
        { "add fails with a message", std::nullopt, "exit 0", AddDoes::FailLoudly, addCall,
          Failure::claudeFailed("Error: Invalid scope: user") },
        { "add exits 0 but writes nothing", R"({"mcpServers":{}})", "exit 0", AddDoes::SucceedWithoutEntry, addCall,
          Failure::claudeFailed("Added stdio MCP server tarsel-nearkit to user config") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        if (c.config)
            home.write(".claude.json", *c.config);
        std::string onAdd = c.onAdd == AddDoes::WriteEntry ? writesEntry(home)
            : c.onAdd == AddDoes::FailLoudly ? "printf '\\nError: Invalid scope: user\\n\\n' >&2; exit 1"
                                             : "printf '\\n Added stdio MCP server tarsel-nearkit to user config \\n'; exit 0";
        installClaude(home, standIn(home, c.onRemove, onAdd));

        auto result = registerWithClaudeCode(Places::insideHome(home.path()), kExe);
        if (c.failure) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.failure);
        } else {
            EXPECT_TRUE(result) << result.error().description();
            EXPECT_EQ(status(Client::claudeCode, Places::insideHome(home.path()), kExe), Status::added());
        }
        EXPECT_EQ(readFile(home.file("calls")), c.calls);
    }
}

TEST(RegisterWithClaudeCode, ExecutablePathsReachTheToolExactly)
{
    for (std::string exe : { std::string("/Applications/My Apps/Nearkit.app/Contents/MacOS/Nearkit"),
                             std::string("/Users/o'brien/\"Near\"kit $HOME `id` *"), std::string("/home/me/near\nkit"),
                             std::string("/Users/한글/Nearkit — 앱") }) {
        SCOPED_TRACE(exe);
        TempFolder home;
        installClaude(home, standIn(home, "exit 0", writesEntry(home)));
        auto result = registerWithClaudeCode(Places::insideHome(home.path()), exe);
        EXPECT_TRUE(result) << result.error().description();
        EXPECT_EQ(status(Client::claudeCode, Places::insideHome(home.path()), exe), Status::added());
        EXPECT_EQ(readFile(home.file("calls")), "[mcp][add][--scope][user][tarsel-nearkit][--][" + exe + "][--mcp]\n");
    }
}

}
}
