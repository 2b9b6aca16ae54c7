#include "ocr/EngineShelf.h"

#include "support/Eventually.h"
#include "support/TempFolder.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <latch>
#include <optional>
#include <thread>

namespace nearkit::TextExtractor {
namespace {

TEST(EngineShelf, LendsNoMoreEnginesThanItsCapacityToAnyNumberOfThreads)
{
    EngineShelf shelf(2);
    std::atomic<int> lent { 0 }, mostLent { 0 }, failures { 0 }, leases { 0 };
    std::latch ready { 6 };
    // The first two leases are held until both are out, so that a second engine is needed
    // whatever the threads' timing; the rest borrow and return as they come.
    std::latch firstTwoOut { 2 };
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&] {
                ready.arrive_and_wait();
                for (int round = 0; round < 3; ++round) {
                    auto lease = shelf.borrow();
                    if (!lease) {
                        ++failures;
                        continue;
                    }
                    int now = ++lent;
                    int seen = mostLent.load();
                    while (now > seen && !mostLent.compare_exchange_weak(seen, now)) { }
                    if (leases++ < 2)
                        firstTwoOut.arrive_and_wait();
                    --lent;
                }
            });
        }
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(mostLent.load(), 2);
    EXPECT_EQ(shelf.made(), 2u);
}

TEST(EngineShelf, AThreadWaitingForAnEngineCanBeStopped)
{
    EngineShelf shelf(1);
    auto held = shelf.borrow();
    ASSERT_TRUE(held) << held.error().description;
    std::stop_source stop;
    std::optional<nearkit::Result<EngineShelf::Lease>> waiting;
    std::jthread borrower([&] { waiting.emplace(shelf.borrow(stop.get_token())); });
    ASSERT_TRUE(test::eventually([&] { return shelf.waiting() == 1; }));
    stop.request_stop();
    borrower.join();
    ASSERT_FALSE(*waiting);
    EXPECT_TRUE(waiting->error().isCancellation());
}

TEST(EngineShelf, AnEngineThatCannotLoadIsNotCountedAndLaterDataIsFound)
{
    // Each test runs in a process of its own under CTest; the variable is put back regardless.
    EngineShelf shelf(1);
    test::TempFolder empty;
    const char* previous = std::getenv("TESSDATA_PREFIX");
    std::string saved = previous ? previous : "";
    ::setenv("TESSDATA_PREFIX", empty.path().c_str(), 1);
    auto missing = shelf.borrow();
    previous ? ::setenv("TESSDATA_PREFIX", saved.c_str(), 1) : ::unsetenv("TESSDATA_PREFIX");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().description,
        "Text recognition is unavailable: its Korean and English language data (kor+eng) could not be loaded.");
    EXPECT_EQ(shelf.made(), 0u);
    auto found = shelf.borrow();
    EXPECT_TRUE(found) << found.error().description;
}

}
}

namespace nearkit::TextExtractor {
namespace {

TEST(EngineShelf, EnginesFollowTheCoresAndAQuarterOfTheAvailableMemory)
{
    constexpr uint64_t kMB = uint64_t(1) << 20;
    struct Case {
        const char* name;
        unsigned cores;
        std::optional<uint64_t> available;
        unsigned expected;
    };
    const Case cases[] = {
        { "eight cores, plenty of memory", 8, 16384 * kMB, 8 },
        { "two cores", 2, 16384 * kMB, 2 },
        { "a quarter of 1 GB holds four", 8, 1024 * kMB, 4 },
        { "too little memory for one still recognises", 8, 100 * kMB, 1 },
        { "memory unknown: the cores", 6, std::nullopt, 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recognitionsAtOnce(c.cores, c.available), c.expected);
    }
    EXPECT_GE(recognitionsAtOnce(), 1u);
}

}
}
