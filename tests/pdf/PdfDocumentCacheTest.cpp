#include "base/Text.h"
#include "pdf/PdfDocumentCache.h"
#include "support/PdfFixtures.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace nearkit::TextExtractor {
namespace {

using test::PdfBuilder;

std::string onePage(const std::string& text)
{
    PdfBuilder builder;
    builder.addTextPage({ text });
    return builder.build();
}

std::string firstPageText(PdfDocumentCache& cache, const std::string& path)
{
    auto lease = cache.open(path);
    EXPECT_TRUE(lease) << lease.error().description;
    if (!lease)
        return {};
    return std::string(trimmed((*lease)->page(0)->text().valueOr({}), Blank::SpacesAndNewlines));
}

void setModified(const std::string& path, const struct timespec& time)
{
    struct timespec times[2] = { time, time };
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct timespec modifiedOf(const std::string& path)
{
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mtim;
}

TEST(PdfDocumentCache, KeepsADocumentForTheNextCall)
{
    test::TempFolder folder;
    std::string path = folder.write("a.pdf", onePage("alpha"));
    PdfDocumentCache cache;
    {
        auto lease = cache.open(path);
        ASSERT_TRUE(lease);
        EXPECT_EQ(cache.keptDocuments(), 0u);
    }
    EXPECT_EQ(cache.keptDocuments(), 1u);
    EXPECT_GT(cache.keptBytes(), 0u);
    {
        auto lease = cache.open(path);   // lent out again, not opened afresh
        ASSERT_TRUE(lease);
        EXPECT_EQ(cache.keptDocuments(), 0u);
    }
    EXPECT_EQ(cache.keptDocuments(), 1u);
    EXPECT_FALSE(cache.open(folder.write("b.pdf", "not a PDF")));
    EXPECT_FALSE(cache.open(folder.file("missing.pdf")));
}

// Every way a file can change under the same path; the next call must read what is there now.
TEST(PdfDocumentCache, NeverServesAChangedFile)
{
    struct Case {
        const char* name;
        void (*change)(const test::TempFolder& folder, const std::string& path);
    };
    const Case cases[] = {
        { "rewritten in place, same size, modification time set back",
          [](const test::TempFolder&, const std::string& path) {
              auto before = modifiedOf(path);
              std::string bytes = onePage("omega");
              int file = open(path.c_str(), O_WRONLY);
              ASSERT_GE(file, 0);
              ASSERT_EQ(pwrite(file, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
              close(file);
              setModified(path, before);
          } },
        { "another file renamed over it",
          [](const test::TempFolder& folder, const std::string& path) {
              std::string other = folder.write("other.pdf", onePage("omega"));
              ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
          } },
        { "grown", [](const test::TempFolder& folder, const std::string&) { folder.write("a.pdf", onePage("omega and more")); } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test::TempFolder folder;
        std::string path = folder.write("a.pdf", onePage("alpha"));
        PdfDocumentCache cache;
        EXPECT_EQ(firstPageText(cache, path), "alpha");
        test.change(folder, path);
        EXPECT_TRUE(firstPageText(cache, path).starts_with("omega"));
        EXPECT_EQ(cache.keptDocuments(), 1u);   // the stale copy is gone, the new one kept
    }
}

TEST(PdfDocumentCache, KeepsWithinItsLimits)
{
    test::TempFolder folder;
    std::vector<std::string> paths;
    for (int k = 0; k < 6; ++k)
        paths.push_back(folder.write("doc" + std::to_string(k) + ".pdf", onePage("document " + std::to_string(k))));

    PdfDocumentCache four;
    for (const auto& path : paths)
        firstPageText(four, path);
    EXPECT_EQ(four.keptDocuments(), 4u);
    EXPECT_EQ(firstPageText(four, paths[5]), "document 5");   // the newest are kept
    EXPECT_EQ(four.keptDocuments(), 4u);

    size_t oneDocument = four.keptBytes() / 4;
    PdfDocumentCache small({ 4, oneDocument * 5 / 2, std::chrono::minutes(1) });
    for (const auto& path : paths)
        firstPageText(small, path);
    EXPECT_EQ(small.keptDocuments(), 2u);
    EXPECT_LE(small.keptBytes(), oneDocument * 5 / 2);

    PdfDocumentCache tiny({ 4, 1024, std::chrono::minutes(1) });
    firstPageText(tiny, paths[0]);
    EXPECT_EQ(tiny.keptDocuments(), 0u);
}

// Borrows the document of `path` and gives it back with `count` copies of it.
void giveBackWithCopies(PdfDocumentCache& cache, const std::string& path, int count)
{
    auto lease = cache.open(path);
    ASSERT_TRUE(lease);
    for (int k = 0; k < count; ++k)
        lease.value().copies().push_back((*lease)->copy().value());
}

// Copies of a document (for more reading threads) go back with it and are lent with it again;
// they count towards the bytes kept, not the documents, and go first when the bytes run short.
TEST(PdfDocumentCache, KeepsCopiesWithTheirDocument)
{
    test::TempFolder folder;
    std::string path = folder.write("a.pdf", onePage("alpha"));
    PdfDocumentCache cache;
    giveBackWithCopies(cache, path, 2);
    EXPECT_EQ(cache.keptDocuments(), 1u);
    size_t withCopies = cache.keptBytes();
    {
        auto lease = cache.open(path);
        ASSERT_TRUE(lease);
        ASSERT_EQ(lease.value().copies().size(), 2u);
        EXPECT_EQ(trimmed(lease.value().copies()[1].page(0)->text().valueOr({}), Blank::SpacesAndNewlines), "alpha");
    }

    PdfDocumentCache small({ 4, withCopies * 5 / 6, std::chrono::minutes(1) });
    giveBackWithCopies(small, path, 2);
    EXPECT_EQ(small.keptDocuments(), 1u);
    EXPECT_LE(small.keptBytes(), withCopies * 5 / 6);
    auto lease = small.open(path);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease.value().copies().size(), 1u);
}

TEST(PdfDocumentCache, ClosesIdleDocuments)
{
    test::TempFolder folder;
    std::string path = folder.write("a.pdf", onePage("alpha"));
    PdfDocumentCache cache({ 4, size_t(128) << 20, std::chrono::milliseconds(50) });
    firstPageText(cache, path);
    EXPECT_TRUE(test::eventually([&] { return cache.keptDocuments() == 0; }));
}

// Calls on many threads at once, on the same files: each document is used by one thread at a time
// (a shared MuPDF context would corrupt its state or crash under the sanitizers).
TEST(PdfDocumentCache, LendsEachDocumentToOneCallAtATime)
{
    test::TempFolder folder;
    std::vector<std::string> paths;
    for (int k = 0; k < 3; ++k) {
        PdfBuilder builder;
        for (int page = 0; page < 20; ++page)
            builder.addTextPage({ "file " + std::to_string(k) + " page " + std::to_string(page) });
        paths.push_back(folder.write("doc" + std::to_string(k) + ".pdf", builder.build()));
    }
    PdfDocumentCache cache;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round) {
                int k = (t + round) % 3;
                auto lease = cache.open(paths[static_cast<size_t>(k)]);
                if (!lease) {
                    ++wrong;
                    continue;
                }
                for (int page = 0; page < 20; page += 7) {
                    std::string expected = "file " + std::to_string(k) + " page " + std::to_string(page);
                    if (trimmed((*lease)->page(page)->text().valueOr({}), Blank::SpacesAndNewlines) != expected)
                        ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(cache.keptDocuments(), 3u);   // one copy of each file, however many calls read it at once
}

}
}
