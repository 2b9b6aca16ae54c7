#include "support/PdfFixtures.h"
#include "extract/TextExtractor.h"
#include "support/Eventually.h"
#include "support/RenderedPage.h"
#include "support/TempFolder.h"

#include "ocr/EngineShelf.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <sys/stat.h>

namespace nearkit::TextExtractor {
namespace {

using test::PdfBuilder;
using test::TempFolder;

constexpr Budget kBudget { 40000, 40.0 };

TEST(Extract, RoutesPdfsAndRefusesWhatItCannotRead)
{
    TempFolder folder;
    PdfBuilder builder;
    builder.addTextPage({ "Upper case extension works" });
    folder.write("REPORT.PDF", builder.build());
    folder.write("truncated.pdf", builder.build().substr(0, 20));
    folder.write("locked.pdf", test::readFile(test::dataPath("extract/locked-user-password.pdf")));
    ::mkdir(folder.file("Docs").c_str(), 0700);
    ::mkdir(folder.file("folder.pdf").c_str(), 0700);
    ASSERT_EQ(mkfifo(folder.file("pipe.pdf").c_str(), 0600), 0);

    const std::pair<std::string, std::string> failures[] = {
        { folder.file("missing.pdf"), Failure::notFound(folder.file("missing.pdf")).description() },
        { folder.file("Docs"), Failure::folder(folder.file("Docs")).description() },
        { folder.file("folder.pdf"), Failure::folder(folder.file("folder.pdf")).description() },
        { folder.file("pipe.pdf"), Failure::unreadable(folder.file("pipe.pdf")).description() },
        { folder.file("truncated.pdf"), Failure::unreadable(folder.file("truncated.pdf")).description() },
        { folder.file("locked.pdf"), Failure::locked(folder.file("locked.pdf")).description() },
    };
    for (const auto& [path, sentence] : failures) {
        SCOPED_TRACE(path);
        auto result = extract(path, std::nullopt, Ocr::Allowed, kBudget);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().description, sentence);
    }

    auto read = extract(folder.path() + "/Docs/../REPORT.PDF", "1", Ocr::Allowed, kBudget);
    ASSERT_TRUE(read) << read.error().description;
    EXPECT_EQ(*read, (Result { "Upper case extension works", "pdf-text", 1, { 1 }, {}, { { 0, 0 } } }));
}

TEST(Extract, ExpandsTheTildeButEchoesThePathAsWritten)
{
    TempFolder home;
    PdfBuilder builder;
    builder.addTextPage({ "At home" });
    home.write("Notes/plan.pdf", builder.build());
    const char* previous = std::getenv("HOME");
    std::string saved = previous ? previous : "";
    ::setenv("HOME", home.path().c_str(), 1);
    auto found = extract("~/Notes/plan.pdf", std::nullopt, Ocr::Allowed, kBudget);
    auto missing = extract("~/Notes/gone.pdf", std::nullopt, Ocr::Allowed, kBudget);
    ::setenv("HOME", saved.c_str(), 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text, "At home");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().description, "File not found: ~/Notes/gone.pdf");
}

TEST(Extract, ACancelledImageCallEndsAsCancelledAndGivesItsEnginesBack)
{
    TempFolder folder;
    std::string image = folder.file("scan.png");
    test::renderImageFile(test::dataPath("extract/ocr-full-page.html"), image);
    {
        // Loading engines cannot be interrupted: have them all loaded before the call.
        std::vector<EngineShelf::Lease> loaded;
        for (unsigned i = 0; i < recognitionsAtOnce(); ++i)
            loaded.push_back(EngineShelf::shared().borrow().value());
    }
    std::stop_source stop;
    std::optional<nearkit::Result<Result>> result;
    std::jthread call([&] { result = extract(image, std::nullopt, Ocr::Allowed, kBudget, stop.get_token()); });
    // Stopped once its recognition holds an engine. How soon it returns and the engines notice
    // is the machine's speed, which no test here measures; that it ends cancelled, not with a
    // text, and leaves no engine lent, holds on any machine.
    ASSERT_TRUE(test::eventually([] { return EngineShelf::shared().lent() > 0; }));
    stop.request_stop();
    call.join();
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(*result);
    EXPECT_TRUE(result->error().isCancellation());
    // The bands still being read stop at their next text line and give their engines back.
    EXPECT_TRUE(test::eventually([] { return EngineShelf::shared().lent() == 0; }));
}

TEST(Extract, ReadsTenThousandPagesWithinTheBudget)
{
    TempFolder folder;
    PdfBuilder builder;
    for (int page = 1; page <= 10000; ++page)
        builder.addTextPage(std::vector<std::string>(27, "Page " + std::to_string(page) + " " + test::lettersOf(68)));
    std::string path = folder.write("long.pdf", builder.build());
    auto result = extract(path, std::nullopt, Ocr::Allowed, kBudget);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->pageCount, 10000);
    EXPECT_EQ(result->pages.size(), 20u);
    EXPECT_EQ(result->unread.size(), 9980u);
    EXPECT_EQ(result->unread.front(), 21);

    auto tail = extract(path, "9999-", Ocr::Allowed, kBudget);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->pages, (std::vector<int64_t> { 9999, 10000 }));
    auto beyond = extract(path, "10001", Ocr::Allowed, kBudget);
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error().description, "The file has 10000 pages; page 10001 does not exist.");
}

}
}
