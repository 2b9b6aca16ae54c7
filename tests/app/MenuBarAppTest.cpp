#include "base/Paths.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace nearkit::test {
namespace {

// A desktop-less environment for the app: the offscreen platform, and a temporary home.
std::map<std::string, std::string> appEnvironment(const TempFolder& home, bool withDisplay = true)
{
    makeFolders(home.file("run"));
    return {
        { "HOME", home.path() },
        { "XDG_CONFIG_HOME", home.file(".config") },
        { "XDG_CACHE_HOME", home.file(".cache") },
        { "XDG_RUNTIME_DIR", home.file("run") },
        { "QT_QPA_PLATFORM", withDisplay ? "offscreen" : "" },
        { "DISPLAY", "" },
        { "WAYLAND_DISPLAY", "" },
    };
}

TEST(MenuBarApp, WithoutADisplaySaysSoInOneSentenceAndEndsWithStatus1)
{
    TempFolder home;
    ChildProcess app({ nearkitExecutable() }, appEnvironment(home, false));
    EXPECT_EQ(app.wait(), 1);
    std::string error = app.standardError();
    EXPECT_EQ(error, "Nearkit's tray app needs a desktop session and no display was found, so connect your AI apps "
                     "from the terminal with \"nearkit setup\" (nearkit --help lists every command).\n");
}

TEST(MenuBarApp, ASecondStartReachesTheRunningAppAndEnds)
{
    TempFolder home;
    auto environment = appEnvironment(home);
    ChildProcess first({ nearkitExecutable() }, environment);
    // The first app is up once its socket exists.
    std::string socket = home.file("run/nearkit/app.socket");
    ASSERT_TRUE(eventually([&] { return fileKind(socket) != FileKind::Missing; }));
    // A later start ends only by reaching a running app (alone, it would become the app and stay),
    // so each one that ends shows that the first still runs.
    auto reachesTheRunningApp = [&] {
        ChildProcess later({ nearkitExecutable() }, environment);
        EXPECT_EQ(later.wait(), 0);
        EXPECT_EQ(later.standardError(), "");
    };
    reachesTheRunningApp();
    {
        SCOPED_TRACE("after a second start, the running app must keep running");
        reachesTheRunningApp();
    }

    // A server process never takes part: it answers its AI app as usual.
    ChildProcess server({ nearkitExecutable(), "--mcp" }, environment);
    server.write(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n"
                 R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"local_pdf_info","arguments":{"path":"/a.pdf"}}})" "\n");
    EXPECT_EQ(server.readLine(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(server.readLine(), R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"File not found: /a.pdf","type":"text"}],"isError":true}})");
    server.closeInput();
    EXPECT_EQ(server.wait(), 0);
    SCOPED_TRACE("after a server process, the running app must keep running");
    reachesTheRunningApp();
}

TEST(MenuBarApp, ServerModeSpeaksWithoutItsModules)
{
    TempFolder home;
    std::string alone = home.file("bin/nearkit");
    makeFolders(home.file("bin"));
    std::filesystem::copy_file(nearkitExecutable(), alone);
    std::filesystem::permissions(alone, std::filesystem::perms::owner_all);

    ChildProcess server({ alone, "--mcp" }, appEnvironment(home));
    server.write(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n"
                 R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"local_pdf_info","arguments":{"path":"/a.pdf"}}})" "\n");
    EXPECT_EQ(server.readLine(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(server.readLine(), R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"Nearkit's engine module is missing )"
                                 R"((nearkit-engines.so next to the nearkit executable); install Nearkit again.","type":"text"}],"isError":true}})");
    server.closeInput();
    EXPECT_EQ(server.wait(), 0);

    ChildProcess app({ alone }, appEnvironment(home));
    EXPECT_EQ(app.wait(), 1);
    EXPECT_EQ(app.standardError(), "Nearkit's tray app is missing (nearkit-menubar.so next to the nearkit "
                                   "executable); install Nearkit again.\n");
}

}
}
