#include "UiTestSupport.h"

#include "ui/ClientRow.h"
#include "ui/SetupView.h"
#include "ui/WindowPresenter.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace nearkit::test {
namespace {

using Client = ClientSetup::Client;

// One row as the user sees it: status text, usage line, and the visible controls, with
// "Add*" for the prominent Add and "[off]" for a disabled button.
std::string describeRow(ui::SetupView& view, Client client)
{
    auto* row = view.findChild<ui::ClientRow*>(QString("row-") + QString::fromUtf8(ClientSetup::rawValue(client).data()));
    if (!row)
        return "no row";
    std::string text = row->findChild<QLabel*>("status")->text().toStdString();
    auto* usage = row->findChild<QLabel*>("usage");
    if (usage->isVisibleTo(row))
        text += " | " + usage->text().toStdString();
    if (row->findChild<QWidget*>("busy")->isVisibleTo(row))
        text += " | busy";
    for (const char* name : { "action", "copy" }) {
        auto* button = row->findChild<QPushButton*>(name);
        if (button && button->isVisibleTo(row)) {
            text += " | " + button->text().toStdString();
            if (button->property("prominent").toBool())
                text += "*";
            if (!button->isEnabled())
                text += " [off]";
        }
    }
    if (row->findChild<QLabel*>("check")->isVisibleTo(row))
        text += " | check";
    return text;
}

TEST(SetupView, RowsShowTheStatusUsageAndTheActionThatFits)
{
    struct Case {
        const char* name;
        std::string executable;
        std::function<void(UiHome&)> arrange;
        std::string claudeCode, claudeDesktop, cursor;
    };
    const Case cases[] = {
        { "all installed, none added: only the first Add is prominent", kExecutable,
          [](UiHome& home) {
              for (auto client : ClientSetup::allClients)
                  home.install(client);
          },
          "Not added | Add* | Copy Command", "Not added | Add", "Not added | Add" },
        { "Claude Code added, desktop app missing, Cursor not added", kExecutable,
          [](UiHome& home) {
              home.install(Client::claudeCode);
              home.registerAt(Client::claudeCode, kExecutable);
              home.install(Client::cursor);
          },
          "Added | Copy Command | check", "Not found on this computer", "Not added | Add*" },
        { "nothing to add: nothing prominent; another copy offers Update", kExecutable,
          [](UiHome& home) {
              home.install(Client::cursor);
              home.registerAt(Client::cursor, "/old/nearkit");
          },
          "Not found on this computer | Copy Command", "Not found on this computer",
          "Added, but points to another copy of the app | Update" },
        { "usage lines only for added apps, matched by name", kExecutable,
          [](UiHome& home) {
              home.install(Client::claudeDesktop);
              home.registerAt(Client::claudeDesktop, kExecutable);
              home.install(Client::cursor);
              home.recordUsage("claude-ai", 12, 600);
              home.recordUsage("Cursor", 3, 10);
          },
          "Not found on this computer | Copy Command", "Added | 12 calls, last 10 minutes ago | check", "Not added | Add*" },
        { "running from a temporary mount: every button disabled", "/tmp/.mount_NearkiAbc/usr/bin/nearkit",
          [](UiHome& home) {
              home.install(Client::claudeCode);
              home.install(Client::cursor);
              home.registerAt(Client::cursor, "/old/nearkit");
          },
          "Not added | Add* [off] | Copy Command [off]", "Not found on this computer",
          "Added, but points to another copy of the app | Update [off]" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        UiHome home;
        testCase.arrange(home);
        auto& model = home.model(testCase.executable);
        model.refreshStatuses();
        waitForUsage(model);
        waitForStatuses(model);
        ui::SetupView view(model);
        EXPECT_EQ(describeRow(view, Client::claudeCode), testCase.claudeCode);
        EXPECT_EQ(describeRow(view, Client::claudeDesktop), testCase.claudeDesktop);
        EXPECT_EQ(describeRow(view, Client::cursor), testCase.cursor);
        EXPECT_EQ(view.findChild<QWidget*>("warning")->isVisibleTo(&view), testCase.executable.starts_with("/tmp/"));
        if (testCase.executable.starts_with("/tmp/")) {
            // The warning says the refusal's own sentence, naming this path.
            QStringList texts;
            for (auto* label : view.findChild<QWidget*>("warning")->findChildren<QLabel*>())
                texts << label->text();
            EXPECT_TRUE(texts.join(QChar(0x7c)).contains(QString::fromStdString("This Nearkit runs from " + testCase.executable + ", a temporary place")))
                << texts.join('|').toStdString();
        }
    }
}

TEST(SetupView, ABusyRowShowsOnlyItsProgressWhileOthersKeepTheirButtons)
{
    UiHome home;
    home.install(Client::claudeCode, true);
    home.install(Client::cursor);
    auto& model = home.model();
    waitForStatuses(model);
    ui::SetupView view(model);
    QTest::mouseClick(view.findChild<ui::ClientRow*>("row-claudeCode")->findChild<QPushButton*>("action"), Qt::LeftButton);
    EXPECT_EQ(describeRow(view, Client::claudeCode), "Not added | busy");
    EXPECT_EQ(describeRow(view, Client::cursor), "Not added | Add");
    // Pressing Cursor's Add meanwhile is ignored.
    QTest::mouseClick(view.findChild<ui::ClientRow*>("row-cursor")->findChild<QPushButton*>("action"), Qt::LeftButton);
    EXPECT_EQ(model.busyClient(), Client::claudeCode);

    home.release(Client::claudeCode);
    ASSERT_TRUE(waitUntil([&] { return !model.busyClient(); }));
    EXPECT_EQ(describeRow(view, Client::claudeCode), "Added | Copy Command | check");
    EXPECT_EQ(describeRow(view, Client::cursor), "Not added | Add*");
    auto* message = view.findChild<QLabel*>("message");
    EXPECT_TRUE(message->isVisibleTo(&view));
    EXPECT_EQ(message->text(), "Added to Claude Code. Start a new Claude Code session to load it.");
    EXPECT_TRUE(message->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(SetupView, IsExactly520WideAndTallEnoughForEveryText)
{
    UiHome home;
    home.install(Client::cursor);
    home.folder().write(".cursor/mcp.json", "[1]");
    auto& model = home.model();
    waitForStatuses(model);
    ui::SetupView view(model);
    int before = view.height();
    // A long failure message, with a path that wraps over several lines.
    model.connect(Client::cursor);
    ASSERT_TRUE(waitUntil([&] { return !model.busyClient(); }));
    EXPECT_EQ(view.width(), ui::SetupView::kWidth);
    EXPECT_GT(view.height(), before);
    for (auto* label : view.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&view) || !label->wordWrap())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        view.layout()->activate();
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
}

TEST(SetupView, ListsTheLinuxAppsOnlyWhereTheyAreInstalledAndGrowsOnlyInHeight)
{
    UiHome home;
    auto& model = home.model();
    ui::SetupView view(model);
    auto listed = [&] {
        std::vector<std::string> names;
        for (auto client : ClientSetup::allClients) {
            auto* row = view.findChild<ui::ClientRow*>(QString("row-") + QString::fromUtf8(ClientSetup::rawValue(client).data()));
            if (row && row->isVisibleTo(&view))
                names.emplace_back(ClientSetup::displayName(client));
        }
        return names;
    };
    view.show();
    EXPECT_EQ(listed(), (std::vector<std::string> { "Claude Code", "Claude for Desktop", "Cursor" }));
    int before = view.height();

    home.install(Client::codex);
    home.install(Client::vsCode);
    model.refreshStatuses();
    waitForStatuses(model);
    EXPECT_EQ(listed(), (std::vector<std::string> { "Claude Code", "Claude for Desktop", "Cursor", "VS Code", "Codex CLI" }));
    EXPECT_EQ(view.width(), ui::SetupView::kWidth);
    EXPECT_GT(view.height(), before);
    EXPECT_EQ(describeRow(view, Client::vsCode), "Not added | Add*");

    // Adding VS Code writes its own format and says how to load it.
    QTest::mouseClick(view.findChild<ui::ClientRow*>("row-vsCode")->findChild<QPushButton*>("action"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model.busyClient(); }));
    EXPECT_EQ(describeRow(view, Client::vsCode), "Added | check");
    EXPECT_EQ(view.findChild<QLabel*>("message")->text(), "Added to VS Code. Reload the VS Code window to load it.");
    auto written = Json::parse(readFile(home.folder().file(".config/Code/User/mcp.json")));
    EXPECT_EQ(written["servers"]["tarsel-nearkit"]["type"], "stdio");
}

TEST(SetupView, TextsAreTrueOnThisComputer)
{
    UiHome home;
    ui::SetupView view(home.model());
    QStringList texts;
    for (auto* label : view.findChildren<QLabel*>())
        texts << label->text();
    for (const char* expected :
         { "Let your AI read PDFs, scans and images on this computer",
           "Your AI apps get tools that turn files into plain text with this computer's own OCR, before the text goes into "
           "the chat. Plain text takes fewer tokens than a PDF or a picture.",
           "These tools read files on this computer and send nothing anywhere. Your AI app still sends the text it receives "
           "to its own service, as with anything you paste into it." })
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
}

TEST(WindowPresenter, MakesOneWindowPerKeyAndBringsItBack)
{
    ui::WindowPresenter presenter;
    int made = 0;
    auto content = [&] {
        ++made;
        auto widget = std::make_unique<QWidget>();
        widget->setFixedSize(520, 300);
        return widget;
    };
    QWidget& first = presenter.show("setup", "Tarsel Nearkit", content);
    QPoint place = first.pos();
    first.close();
    EXPECT_FALSE(first.isVisible());
    QWidget& second = presenter.show("setup", "Another title", content);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(second.windowTitle(), "Tarsel Nearkit");
    EXPECT_EQ(second.pos(), place);

    // Title bar with a close button only, and no way to resize.
    Qt::WindowFlags flags = second.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(second.minimumSize(), second.maximumSize());
    EXPECT_EQ(second.width(), 520);

    presenter.show("other", "Other", content);
    EXPECT_EQ(made, 2);
}

}
}
