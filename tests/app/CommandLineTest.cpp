#include "app/CommandLine.h"
#include "app/CommandLineTexts.h"
#include "app/IndexProgress.h"

#include <gtest/gtest.h>

namespace nearkit::test {
namespace {

using app::Command;
using app::Invocation;

TEST(CommandLine, ParsesEveryCommandAndRefusesWhatNoneTakes)
{
    struct Case {
        std::vector<std::string> arguments;
        std::optional<Invocation> invocation;   // nothing: a usage error
        std::string error = {};
    };
    const Case cases[] = {
        { {}, Invocation { Command::trayApp, {} } },
        { { "--help" }, Invocation { Command::help, {} } },
        { { "-h" }, Invocation { Command::help, {} } },
        { { "setup", "cursor", "--help" }, Invocation { Command::help, {} } },
        { { "--version" }, Invocation { Command::version, {} } },
        { { "status", "--version" }, Invocation { Command::version, {} } },
        { { "setup" }, Invocation { Command::setup, {} } },
        { { "setup", "cursor" }, Invocation { Command::setup, { "cursor" } } },
        { { "setup", "--remove", "vscode" }, Invocation { Command::setup, { "vscode" }, true } },
        { { "setup", "vscode", "--remove" }, Invocation { Command::setup, { "vscode" }, true } },
        { { "index" }, Invocation { Command::index, {} } },
        { { "index", "/srv/docs", "--watch", "--no-wait" }, Invocation { Command::index, { "/srv/docs" }, false, true, true } },
        { { "index", "--", "--odd-name" }, Invocation { Command::index, { "--odd-name" } } },
        { { "status" }, Invocation { Command::status, {} } },
        { { "--frobnicate" }, std::nullopt, "nearkit: unknown option --frobnicate (see nearkit --help)" },
        { { "frobnicate" }, std::nullopt, "nearkit: unknown command frobnicate (see nearkit --help)" },
        { { "index", "--remove" }, std::nullopt, "nearkit: unknown option --remove for index (see nearkit --help)" },
        { { "setup", "cursor", "vscode" }, std::nullopt, "nearkit: too many arguments for setup: vscode (see nearkit --help)" },
        { { "status", "now" }, std::nullopt, "nearkit: too many arguments for status: now (see nearkit --help)" },
        { { "setup", "--remove" }, std::nullopt,
          "nearkit: setup --remove needs the app to take Nearkit out of (see nearkit --help)" },
    };
    for (const auto& c : cases) {
        std::string name;
        for (const auto& argument : c.arguments)
            name += argument + " ";
        SCOPED_TRACE(name);
        auto parsed = app::parseCommandLine(c.arguments);
        ASSERT_EQ(parsed.hasValue(), c.invocation.has_value());
        if (c.invocation)
            EXPECT_EQ(*parsed, *c.invocation);
        else
            EXPECT_EQ(parsed.error().message, c.error);
    }
}

TEST(CommandLine, HelpNamesEveryCommandAndOption)
{
    std::string help = app::helpText();
    for (const char* word : { "nearkit --mcp", "nearkit setup [--remove] [APP]", "nearkit index [FOLDER] [--watch] [--no-wait]",
                              "nearkit status", "--remove", "--watch", "--no-wait", "nearkit --help", "nearkit --version",
                              "claude-code", "gemini" }) {
        SCOPED_TRACE(word);
        EXPECT_NE(help.find(word), std::string::npos);
    }
    EXPECT_EQ(help.find("-h "), std::string::npos) << "a second name is not listed twice";
}

TEST(IndexProgress, OneLineWithWhatIsKnownSoFar)
{
    using Seconds = std::chrono::duration<double>;
    struct Case {
        app::IndexProgress progress;
        const char* line;
    };
    const Case cases[] = {
        { { 0, 0, 1, 1, Seconds(0) }, "0 files read, 0% of folders" },
        { { 1234, 50, 50, 10, Seconds(10) }, "1,234 files read, 50% of folders, 123 files/s, about 10 s left" },
        { { 100, 10, 0, 400, Seconds(60) }, "100 files read, 2% of folders, 1 files/s, about 39 min left" },
        { { 5, 99, 0, 99, Seconds(2) }, "5 files read, 99% of folders, 2 files/s" },
        { { 5, 1, 0, 10000, Seconds(3600) }, "5 files read, 0% of folders, 0 files/s, about 9999 h 0 min left" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(app::progressLine(c.progress), c.line);
    }
    EXPECT_EQ(app::groupedNumber(1234567), "1,234,567");
    EXPECT_EQ(app::groupedNumber(999), "999");
    EXPECT_EQ(app::aboutDuration(Seconds(0.2)), "about 1 s");
    EXPECT_EQ(app::aboutDuration(Seconds(3 * 3600 + 125)), "about 3 h 2 min");
}

TEST(CommandLineTexts, TheLocaleChoosesKoreanAsTheCLibraryWould)
{
    using app::Language;
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language language;
    };
    const Case cases[] = {
        { nullptr, nullptr, nullptr, Language::english },
        { nullptr, nullptr, "ko_KR.UTF-8", Language::korean },
        { nullptr, nullptr, "ko_KR.utf8", Language::korean },
        { nullptr, nullptr, "ko", Language::korean },
        { nullptr, nullptr, "ko_KR.UTF-8@latin", Language::korean },
        { "", "", "ko_KR.UTF-8", Language::korean },               // empty counts as unset
        { nullptr, "ko_KR.UTF-8", "en_US.UTF-8", Language::korean },
        { "C", "ko_KR.UTF-8", "ko_KR.UTF-8", Language::english },  // LC_ALL wins
        { "en_GB.UTF-8", nullptr, "ko_KR.UTF-8", Language::english },
        { nullptr, nullptr, "ko_KR.EUC-KR", Language::english },   // the table is UTF-8 only
        { nullptr, nullptr, "kok_IN.UTF-8", Language::english },   // Konkani, not Korean
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-"));
        EXPECT_EQ(app::languageFromLocale(c.lcAll, c.lcMessages, c.lang), c.language);
    }
}

TEST(CommandLineTexts, TheTrayAppsCatalogueAnswersByContextAndKey)
{
    using app::Language;
    EXPECT_EQ(app::translated("ClientRow", "Added", Language::korean), "추가됨");
    EXPECT_EQ(app::translated("ClientRow", "Added", Language::english), "Added");
    // The same key in another context, and a text the catalogue lacks, stay English.
    EXPECT_EQ(app::translated("NoSuchContext", "Added", Language::korean), "Added");
    EXPECT_EQ(app::translated("ClientRow", "Not a text of ours", Language::korean), "Not a text of ours");
    // Values go in after translation, where the Korean sentence puts them.
    EXPECT_EQ(app::localized({ "ClientSetup", "Could not read %1. Fix or remove the file, then try again.", { "/h/a%2.json" } },
                             Language::korean),
              "/h/a%2.json 파일을 읽을 수 없습니다. 파일을 고치거나 지운 다음 다시 시도하세요.");
}

}
}
