// Registration against the real peers: Claude Code's own `claude` tool, and the official MCP
// SDK client reading a Cursor configuration that we wrote. The npm packages come from
// tests/setup/peers (npm ci there); without them these tests skip.
#include "setup/ClientSetup.h"
#include "setup/SetupTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include "base/Paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace nearkit::test {
namespace {

using namespace ClientSetup;
using Status = ClientSetup::Status;   // not nearkit::Status<>

const std::string kPeers = PEERS_FOLDER;

bool peersInstalled()
{
    return fileKind(kPeers + "/node_modules") == FileKind::Folder;
}

#define SKIP_WITHOUT_PEERS()                                                                               \
    if (!peersInstalled())                                                                                 \
        GTEST_SKIP() << "the npm packages of the peer tests are not installed; run: npm ci --prefix " << kPeers

class RealClaudeCode : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_PEERS();
        // The native binary of the platform package is what the package's install script puts
        // behind its `claude`; taking it directly works whether or not npm ran that script.
        m_claude = kPeers + "/node_modules/@anthropic-ai/claude-code-linux-x64/claude";
        if (!isExecutableFile(m_claude))
            m_claude = kPeers + "/node_modules/.bin/claude";
        ASSERT_TRUE(isExecutableFile(m_claude)) << m_claude << " is missing; run: npm ci --prefix " << kPeers;
        makeFolders(m_home.file(".local/bin"));
        ASSERT_EQ(symlink(m_claude.c_str(), m_home.file(".local/bin/claude").c_str()), 0);

        // The tool and the servers it starts must see only the temporary home.
        auto environment = homeEnvironment(m_home.path());
        environment["CLAUDE_CONFIG_DIR"] = std::nullopt;
        environment["DISABLE_AUTOUPDATER"] = "1";
        environment["CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"] = "1";
        m_environment = std::make_unique<ScopedEnvironment>(environment);
    }

    // `claude mcp list`, run from the home folder: the tool checks servers only for a folder the
    // user trusts, and the home folder counts as one.
    std::string listServers()
    {
        auto run = runProcess({ "/usr/bin/env", "-C", m_home.path(), m_claude, "mcp", "list" });
        EXPECT_EQ(run.status, 0) << run.output << run.error;
        std::cout << "claude mcp list printed:\n" << run.output << run.error;
        return run.output + run.error;
    }

    void expectRegisteredAndConnected(const std::string& executable)
    {
        auto result = registerWithClaudeCode(Places::insideHome(m_home.path()), executable);
        ASSERT_TRUE(result) << result.error().description();
        EXPECT_EQ(status(Client::claudeCode, Places::insideHome(m_home.path()), executable), Status::added());
        auto config = parseJson(readFile(m_home.file(".claude.json")));
        ASSERT_TRUE(config);
        EXPECT_EQ((*config)["mcpServers"]["tarsel-nearkit"]["command"], executable);
        EXPECT_EQ((*config)["mcpServers"]["tarsel-nearkit"]["args"], Json::array({ "--mcp" }));
        std::string listed = listServers();
        EXPECT_NE(listed.find("tarsel-nearkit: "), std::string::npos) << listed;
        EXPECT_NE(listed.find("✔ Connected"), std::string::npos) << listed;
    }

    TempFolder m_home;
    std::string m_claude;
    std::unique_ptr<ScopedEnvironment> m_environment;
};

TEST_F(RealClaudeCode, ReplacesAnotherCopyAndTheServerConnects)
{
    auto old = registerWithClaudeCode(Places::insideHome(m_home.path()), "/Volumes/Nearkit/Nearkit.app/Contents/MacOS/Nearkit");
    ASSERT_TRUE(old) << old.error().description();
    EXPECT_EQ(status(Client::claudeCode, Places::insideHome(m_home.path()), nearkitExecutable()),
              Status::addedElsewhere("/Volumes/Nearkit/Nearkit.app/Contents/MacOS/Nearkit"));
    expectRegisteredAndConnected(nearkitExecutable());
}

TEST_F(RealClaudeCode, AnAwkwardExecutablePathConnectsToo)
{
    std::string awkward = m_home.file("My Apps/Near\"kit's 앱\nline/nearkit");
    makeFolders(parentFolder(awkward));
    ASSERT_EQ(symlink(nearkitExecutable().c_str(), awkward.c_str()), 0);
    expectRegisteredAndConnected(awkward);
}

TEST(RealCursorClient, ReachesTheServerThroughTheWrittenConfiguration)
{
    SKIP_WITHOUT_PEERS();
    auto node = onPath("node");
    if (!node)
        GTEST_SKIP() << "node is not on PATH";
    TempFolder home;
    ASSERT_TRUE(writeConfig(configFile(Client::cursor, Places::insideHome(home.path())), nearkitExecutable()));
    std::map<std::string, std::string> environment;
    for (auto& [name, value] : homeEnvironment(home.path()))
        environment[name] = *value;
    auto run = runProcess({ *node, kPeers + "/cursor-client.mjs", home.path() }, environment);
    ASSERT_EQ(run.status, 0) << run.output << run.error;
    auto answer = parseJson(run.output);
    ASSERT_TRUE(answer) << run.output;
    EXPECT_EQ((*answer)["server"], "tarsel-nearkit");
    auto tools = (*answer)["tools"];
    EXPECT_NE(std::find(tools.begin(), tools.end(), "local_extract_text"), tools.end()) << run.output;
}

}
}
