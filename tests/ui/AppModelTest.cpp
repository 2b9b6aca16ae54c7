#include "UiTestSupport.h"

#include "base/Paths.h"
#include "ui/RelativeTime.h"
#include "ui/UsageMatching.h"
#include "ui/SetupView.h"
#include "wrap/sqlite/Sqlite.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace nearkit::test {
namespace {

using Client = ClientSetup::Client;
using Kind = ClientSetup::Status::Kind;

TEST(AppModel, OpensTheSetupWindowByItselfOnlyAtTheFirstLaunch)
{
    UiHome home;
    auto& first = home.model();
    first.start();
    ASSERT_TRUE(waitUntil([&] { return first.windows().window(ui::AppModel::kSetupWindowKey) != nullptr; }));
    EXPECT_EQ(home.defaults().flag(ui::AppModel::kSetupShownDefaultsKey), true);
    auto* window = first.windows().window(ui::AppModel::kSetupWindowKey);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Tarsel Nearkit");

    auto& later = home.model();
    later.start();
    home.waitForDefaultsJobs();   // the later launch has read the flag and decided
    EXPECT_EQ(later.windows().window(ui::AppModel::kSetupWindowKey), nullptr);
}

TEST(AppModel, NeverWaitsOnADefaultsStoreThatAnotherProcessHoldsLocked)
{
    // The model's store waits for the lock as long as it is held, so that a wait on this thread
    // would never end: the lock is released only after start() and refreshStatuses() return.
    UiHome home(std::chrono::hours(1));
    home.recordUsage("cursor", 7, 120);
    auto other = sqlite::Database::open(home.defaultsPath(), sqlite::OpenMode::ReadWriteCreate, std::chrono::seconds(1));
    ASSERT_TRUE(other);
    // A writer in the middle of its transaction, as a server process recording a call is.
    ASSERT_TRUE(other->execute("BEGIN IMMEDIATE"));
    auto& model = home.model();
    model.start();
    model.refreshStatuses();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.usageRefreshPending());
    EXPECT_EQ(model.windows().window(ui::AppModel::kSetupWindowKey), nullptr) << "the flag was written through the lock";

    (void)other->execute("COMMIT");
    ASSERT_TRUE(waitUntil([&] { return model.windows().window(ui::AppModel::kSetupWindowKey) != nullptr; }));
    waitForUsage(model);
    EXPECT_EQ(model.usage().at("cursor").calls, 7);
}

TEST(AppModel, RefreshesEveryStatusInOneChange)
{
    UiHome home;
    home.install(Client::cursor);
    home.install(Client::claudeDesktop);
    home.registerAt(Client::claudeDesktop, "/other/nearkit");
    auto& model = home.model();
    int changes = 0;
    QObject::connect(&model, &ui::AppModel::changed, [&] { ++changes; });
    model.refreshStatuses();
    waitForStatuses(model);
    EXPECT_EQ(changes, 1);
    std::map<Client, ClientSetup::Status> expected {
        { Client::claudeCode, ClientSetup::Status::notInstalled() },
        { Client::claudeDesktop, ClientSetup::Status::addedElsewhere("/other/nearkit") },
        { Client::cursor, ClientSetup::Status::notAdded() },
        { Client::vsCode, ClientSetup::Status::notInstalled() },
        { Client::codex, ClientSetup::Status::notInstalled() },
        { Client::gemini, ClientSetup::Status::notInstalled() },
    };
    EXPECT_EQ(model.statuses(), expected);
}

TEST(AppModel, AFiftyMegabyteClaudeJsonNeverHoldsUpTheWindow)
{
    UiHome home;
    home.install(Client::claudeCode);
    // As Claude Code's own file grows: every project's history in it, Nearkit's entry at the end.
    home.folder().write(".claude.json", R"({"projects":{"/home/me/work":{"history":")" + std::string(50 << 20, 'x')
                                            + R"("}},"mcpServers":{"tarsel-nearkit":{"command":")" + kExecutable
                                            + R"(","args":["--mcp"]}}})");
    // The read of the big file is held until the window has shown that its thread runs meanwhile.
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::atomic<bool> readingBigFile = false;
    auto& model = home.model([&, open](Client client, const ClientSetup::Places& places, const std::string& executable) {
        if (client == Client::claudeCode) {
            readingBigFile = true;
            open.wait();
        }
        return ClientSetup::status(client, places, executable);
    });
    ASSERT_TRUE(waitUntil([&] { return readingBigFile.load(); }));

    ui::SetupView view(model);
    view.show();   // asks for the statuses again
    bool eventHandled = false;
    QTimer::singleShot(0, [&] { eventHandled = true; });
    ASSERT_TRUE(waitUntil([&] { return eventHandled; }));
    EXPECT_TRUE(model.statusRefreshPending());
    EXPECT_TRUE(model.statuses().empty());

    gate.set_value();
    // Two readings of 50 MB each; a loaded machine may take long over them.
    waitForStatuses(model, std::chrono::minutes(5));
    EXPECT_EQ(model.statuses().at(Client::claudeCode), ClientSetup::Status::added());
}

TEST(AppModel, ALaterReadingIsNeverReplacedByAnEarlierOne)
{
    // A refresh that started before a registration must not undo what the registration shows.
    UiHome home;
    home.install(Client::cursor);
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::atomic<int> cursorReads = 0;
    auto& model = home.model([&, open](Client client, const ClientSetup::Places& places, const std::string& executable) {
        if (client == Client::cursor && ++cursorReads == 1)
            open.wait();   // the first reading, from before the registration, is held
        return ClientSetup::status(client, places, executable);
    });
    ASSERT_TRUE(waitUntil([&] { return cursorReads.load() == 1; }));
    model.connect(Client::cursor);
    ASSERT_TRUE(waitUntil([&] { return !model.busyClient(); }));
    EXPECT_EQ(model.statuses().at(Client::cursor), ClientSetup::Status::added());
    gate.set_value();
    waitForStatuses(model);
    EXPECT_EQ(model.statuses().at(Client::cursor), ClientSetup::Status::added());
}

TEST(AppModel, ConnectingCursorWritesItsConfigurationAndSaysHowToLoadIt)
{
    UiHome home;
    home.install(Client::cursor);
    auto& model = home.model();
    model.connect(Client::cursor);
    EXPECT_EQ(model.busyClient(), Client::cursor);
    ASSERT_TRUE(waitUntil([&] { return !model.busyClient(); }));
    EXPECT_EQ(model.statuses().at(Client::cursor), ClientSetup::Status::added());
    EXPECT_EQ(model.setupMessage(), QString("Added to Cursor. Reopen Cursor to load it."));
    EXPECT_NE(readFile(home.folder().file(".cursor/mcp.json")).find(kExecutable), std::string::npos);
}

TEST(AppModel, RunsOneConnectAtATimeAndDropsTheOthers)
{
    UiHome home;
    home.install(Client::claudeCode, true);
    home.install(Client::cursor);
    auto& model = home.model();
    for (int click = 0; click < 10; ++click)
        model.connect(Client::claudeCode);
    model.connect(Client::cursor);
    EXPECT_EQ(model.busyClient(), Client::claudeCode);

    // The claude child waits for the test; the event loop keeps running meanwhile.
    bool timerFired = false;
    QTimer::singleShot(50, [&] { timerFired = true; });
    ASSERT_TRUE(waitUntil([&] { return timerFired; }));
    EXPECT_EQ(model.busyClient(), Client::claudeCode);
    home.release(Client::claudeCode);

    ASSERT_TRUE(waitUntil([&] { return !model.busyClient(); }));
    EXPECT_EQ(home.claudeRuns(), std::string("mcp add --scope user tarsel-nearkit -- ") + kExecutable + " --mcp\n");
    EXPECT_EQ(fileKind(home.folder().file(".cursor/mcp.json")), FileKind::Missing);
    EXPECT_EQ(model.setupMessage(), QString("Added to Claude Code. Start a new Claude Code session to load it."));
    EXPECT_EQ(model.statuses().at(Client::claudeCode), ClientSetup::Status::added());
}

TEST(AppModel, ShowsFailuresAsTheSetupMessage)
{
    struct Case {
        const char* name;
        std::string executable;
        Client client;
        std::function<void(UiHome&)> arrange;
        QString message;
        Kind statusAfter;
    };
    const Case cases[] = {
        { "from a temporary mount nothing is written", "/tmp/.mount_NearkiAbc/usr/bin/nearkit", Client::cursor,
          [](UiHome& home) { home.install(Client::cursor); },
          "This Nearkit runs from /tmp/.mount_NearkiAbc/usr/bin/nearkit, a temporary place that goes away, so an AI app "
          "could not start it later. Install Nearkit (its Debian package, or make install), then start it from where it "
          "is installed.", Kind::notAdded },
        { "a broken configuration file", kExecutable, Client::cursor,
          [](UiHome& home) {
              home.install(Client::cursor);
              home.folder().write(".cursor/mcp.json", "{ // comment\n}");
          },
          QString("Could not read %1/.cursor/mcp.json. Fix or remove the file, then try again."), Kind::notAdded },
        { "no claude tool", kExecutable, Client::claudeCode, [](UiHome&) {},
          "The claude command was not found. Copy the command and run it in a terminal.", Kind::notInstalled },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        UiHome home;
        testCase.arrange(home);
        auto& model = home.model(testCase.executable);
        model.connect(testCase.client);
        ASSERT_TRUE(waitUntil([&] { return !model.busyClient(); }));
        EXPECT_EQ(model.setupMessage(), testCase.message.contains("%1") ? testCase.message.arg(QString::fromStdString(home.path()))
                                                                       : testCase.message);
        EXPECT_EQ(model.statuses().at(testCase.client).kind, testCase.statusAfter);
        if (testCase.executable.starts_with("/tmp/")) {
            EXPECT_EQ(fileKind(home.folder().file(".cursor/mcp.json")), FileKind::Missing);
        }
    }
}

TEST(AppModel, CopiesTheTerminalCommandWithTheQuotedPath)
{
    UiHome home;
    auto& model = home.model("/opt/My Apps/nearkit");
    model.copyTerminalCommand();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), ClientSetup::terminalCommand("/opt/My Apps/nearkit"));
    EXPECT_NE(QGuiApplication::clipboard()->text().indexOf("'/opt/My Apps/nearkit'"), -1);
    EXPECT_EQ(model.setupMessage(), QString("Copied. Paste it in a terminal and press Enter."));
}

TEST(RelativeTime, SaysJustNowUnderAMinuteAndSpellsOutTheRest)
{
    const auto now = WallClock::now();
    struct Case {
        double secondsAgo;
        const char* text;
    };
    const Case cases[] = {
        { 0, "just now" },
        { 59.9, "just now" },
        { -3600, "just now" },
        { 60, "1 minute ago" },
        { 600, "10 minutes ago" },
        { 7200, "2 hours ago" },
        { 3 * 86400, "3 days ago" },
        { 15 * 86400, "2 weeks ago" },
        { 61 * 86400, "2 months ago" },
        { 3 * 365 * 86400 + 10, "3 years ago" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.secondsAgo);
        auto date = now - std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(testCase.secondsAgo));
        EXPECT_EQ(ui::relativeTime(date, now).toStdString(), testCase.text);
    }
    // A usage log edited by hand may hold any date; the text stays a text.
    EXPECT_FALSE(ui::relativeTime(WallClock::time_point::min(), WallClock::time_point::max()).isEmpty());
    EXPECT_EQ(ui::relativeTime(WallClock::time_point::max(), WallClock::time_point::min()).toStdString(), "just now");
}

TEST(UsageMatching, MapsTheNamesAIAppsGiveThemselves)
{
    struct Case {
        const char* name;
        std::optional<Client> client;
    };
    const Case cases[] = {
        { "claude-ai", Client::claudeDesktop },
        { "Claude", Client::claudeDesktop },
        { "My Claude Desktop build", Client::claudeDesktop },
        { "claude-code", Client::claudeCode },
        { "Claude Code", Client::claudeCode },
        { "CURSOR-vscode", Client::cursor },
        { "Visual Studio Code", Client::vsCode },
        { "Visual Studio Code - Insiders", Client::vsCode },
        { "vscode", Client::vsCode },
        { "codex-mcp-client", Client::codex },
        { "gemini-cli-mcp-client", Client::gemini },
        { "Claude Code Preview", std::nullopt },
        { "unknown", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::optional<Client> matched;
        for (auto client : ClientSetup::allClients) {
            if (ui::usageNameMatches(client, testCase.name)) {
                EXPECT_FALSE(matched) << "matches two AI apps";
                matched = client;
            }
        }
        EXPECT_EQ(matched, testCase.client);
    }
}

}
}
