#include "UiTestSupport.h"

#include "ui/StatusMenuController.h"
#include "ui/WindowPresenter.h"
#include "wrap/sqlite/Sqlite.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

namespace nearkit::test {
namespace {

using Client = ClientSetup::Client;

// The menu as the user reads it: titles, "---" for separators, "(off)" for disabled lines.
std::vector<std::string> menuLines(QMenu& menu)
{
    std::vector<std::string> lines;
    for (auto* action : menu.actions()) {
        if (action->isSeparator())
            lines.push_back("---");
        else
            lines.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
    }
    return lines;
}

const std::vector<std::string> kCommands {
    "---", "Connect AI Apps\u2026", "---", "Check for Updates\u2026", "---", "Quit Tray Icon",
};

std::vector<std::string> withCommands(std::vector<std::string> lines)
{
    lines.insert(lines.end(), kCommands.begin(), kCommands.end());
    return lines;
}

TEST(StatusMenu, ShowsOneLinePerRegisteredAppAndTheUsageTotal)
{
    struct Case {
        const char* name;
        std::function<void(UiHome&)> arrange;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { "nothing registered, no usage", [](UiHome&) {},
          withCommands({ "Not connected to an AI app yet (off)" }) },
        { "another copy before a connected app, list order",
          [](UiHome& home) {
              home.install(Client::claudeDesktop);
              home.registerAt(Client::claudeDesktop, "/elsewhere/nearkit");
              home.install(Client::cursor);
              home.registerAt(Client::cursor, kExecutable);
          },
          withCommands({ "Claude for Desktop: points to another copy (off)", "Cursor: connected (off)" }) },
        { "only another copy",
          [](UiHome& home) {
              home.install(Client::cursor);
              home.registerAt(Client::cursor, "/elsewhere/nearkit");
          },
          withCommands({ "Cursor: points to another copy (off)", "Not connected to an AI app yet (off)" }) },
        { "installed but not added, and registered while not installed",
          [](UiHome& home) {
              home.install(Client::cursor);
              home.registerAt(Client::claudeCode, kExecutable);
          },
          withCommands({ "Not connected to an AI app yet (off)" }) },
        { "usage total of every entry, latest time",
          [](UiHome& home) {
              home.install(Client::claudeCode);
              home.registerAt(Client::claudeCode, kExecutable);
              home.recordUsage("claude-code", 3, 600);
              home.recordUsage("cursor", 2, 20);
          },
          withCommands({ "Claude Code: connected (off)", "5 tool calls, last just now (off)" }) },
        { "usage of an unknown app only",
          [](UiHome& home) { home.recordUsage("unknown", 4, 2 * 3600 + 5); },
          withCommands({ "Not connected to an AI app yet (off)", "4 tool calls, last 2 hours ago (off)" }) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        UiHome home;
        testCase.arrange(home);
        auto& model = home.model();
        ui::StatusMenuController controller(model);
        // Opened as the user opens it: the usage log's lines arrive in the open menu.
        QMenu& menu = controller.menu();
        menu.popup(QPoint(10, 10));
        ASSERT_TRUE(waitUntil([&] { return menu.isVisible() && !model.usageRefreshPending() && !model.statusRefreshPending(); }));
        EXPECT_EQ(menuLines(menu), testCase.lines);
        menu.close();
    }
}

TEST(StatusMenu, LinesCarryTheirPicturesAndCommandsTheirShortcuts)
{
    UiHome home;
    home.install(Client::cursor);
    home.registerAt(Client::cursor, kExecutable);
    auto& model = home.model();
    waitForStatuses(model);
    ui::StatusMenuController controller(model);
    QMenu menu;
    controller.rebuildMenu(menu);
    auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 7);
    EXPECT_FALSE(actions[0]->icon().isNull());
    EXPECT_FALSE(actions[0]->icon().pixmap(16, 16).isNull());
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_TRUE(actions[4]->shortcut().isEmpty());
    EXPECT_EQ(actions[6]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (int command : { 2, 4, 6 })
        EXPECT_TRUE(actions[command]->isEnabled());
}

TEST(StatusMenu, IsRebuiltAtEveryOpeningAndCtrlCommaOpensTheSetupWindow)
{
    UiHome home;
    home.install(Client::cursor);
    auto& model = home.model();
    ui::StatusMenuController controller(model);
    QMenu& menu = controller.menu();

    // Registered by hand while the app runs: the next opening shows it.
    home.registerAt(Client::cursor, kExecutable);
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible() && !model.statusRefreshPending(); }));
    EXPECT_EQ(menuLines(menu).front(), "Cursor: connected (off)");

    QTest::keyClick(&menu, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return model.windows().window(ui::AppModel::kSetupWindowKey) != nullptr; }));
    EXPECT_TRUE(model.windows().window(ui::AppModel::kSetupWindowKey)->isVisible());
}

TEST(StatusMenu, OpensOverACorruptOrLockedDefaultsStore)
{
    {
        SCOPED_TRACE("corrupt");
        UiHome home;
        home.folder().write(".config/nearkit/defaults.sqlite3", std::string(4096, 'x'));
        auto& model = home.model();
        model.start();   // the first-launch flag cannot be read: the window opens, nothing fails
        waitForStatuses(model);
        ui::StatusMenuController controller(model);
        QMenu menu;
        controller.rebuildMenu(menu);
        EXPECT_EQ(menuLines(menu), withCommands({ "Not connected to an AI app yet (off)" }));
    }
    {
        SCOPED_TRACE("locked by another process's write transaction");
        // The model's store waits as long as the lock is held: had the menu waited for it on this
        // thread, popup() would never return.
        UiHome home(std::chrono::hours(1));
        home.recordUsage("cursor", 7, 120);
        auto other = sqlite::Database::open(home.defaultsPath(), sqlite::OpenMode::ReadWriteCreate, std::chrono::seconds(1));
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->execute("BEGIN EXCLUSIVE"));
        auto& model = home.model();
        ui::StatusMenuController controller(model);
        QMenu& menu = controller.menu();
        menu.popup(QPoint(10, 10));
        ASSERT_TRUE(waitUntil([&] { return menu.isVisible() && !model.usageRefreshPending() && !model.statusRefreshPending(); }));
        EXPECT_EQ(menuLines(menu), withCommands({ "Not connected to an AI app yet (off)", "7 tool calls, last 2 minutes ago (off)" }));
        (void)other->execute("ROLLBACK");
        menu.close();
    }
}

}
}
