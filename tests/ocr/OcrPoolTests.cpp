#include "ocr/OcrPool.h"

#include "support/RenderedPage.h"
#include "support/TempFolder.h"
#include "wrap/tesseract/Engine.h"

#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <semaphore>
#include <sstream>

namespace nearkit::TextExtractor {
namespace {

// An image that names its job: the width is the job's number.
GreyImage job(int number)
{
    return GreyImage { number, 1, number, std::vector<uint8_t>(static_cast<size_t>(number)) };
}

std::string threadName()
{
    std::ostringstream name;
    name << std::this_thread::get_id();
    return name.str();
}

// A job that waits until the test opens its gate, so that the test decides what is running.
struct Gate {
    std::binary_semaphore open { 0 };
    std::latch started { 1 };
};

TEST(OcrPool, RunsManyJobsAtOnceAndHandsEachItsOwnResult)
{
    OcrPool pool(4, [](const GreyImage& image, std::stop_token) -> nearkit::Result<std::string> {
        return std::to_string(image.width);
    });
    std::vector<std::shared_ptr<OcrTicket>> tickets;
    for (int i = 1; i <= 200; ++i)
        tickets.push_back(pool.submit(job(i)));
    // Taken from several threads at once, in an order of their own.
    std::vector<std::jthread> takers;
    std::atomic<int> wrong { 0 };
    for (int t = 0; t < 4; ++t) {
        takers.emplace_back([&, t] {
            for (int i = 199 - t; i >= 0; i -= 4) {
                auto text = tickets[static_cast<size_t>(i)]->take();
                if (!text || *text != std::to_string(i + 1))
                    ++wrong;
            }
        });
    }
    takers.clear();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(OcrPool, TakesBackAJobNotStartedAndRunsItOnTheCallingThread)
{
    Gate gate;
    OcrPool pool(1, [&](const GreyImage& image, std::stop_token) -> nearkit::Result<std::string> {
        if (image.width == 1) {
            gate.started.count_down();
            gate.open.acquire();
        }
        return threadName();
    });
    auto busy = pool.submit(job(1));
    gate.started.wait();
    auto waiting = pool.submit(job(2));
    // The only OCR thread is busy: the reader does the waiting job itself instead of waiting.
    EXPECT_EQ(waiting->take().valueOr(""), threadName());
    gate.open.release();
    EXPECT_NE(busy->take().valueOr(threadName()), threadName());
}

TEST(OcrPool, CancelledBeforeItStartsAJobNeverRuns)
{
    Gate gate;
    std::atomic<int> runs { 0 };
    OcrPool pool(1, [&](const GreyImage& image, std::stop_token) -> nearkit::Result<std::string> {
        if (image.width == 1) {
            gate.started.count_down();
            gate.open.acquire();
        }
        ++runs;
        return std::string("done");
    });
    auto busy = pool.submit(job(1));
    gate.started.wait();
    auto cancelled = pool.submit(job(2));
    cancelled->cancel();
    gate.open.release();
    EXPECT_EQ(busy->take().valueOr(""), "done");
    auto after = pool.submit(job(3));   // runs after the cancelled one would have
    EXPECT_EQ(after->take().valueOr(""), "done");
    EXPECT_EQ(runs.load(), 2);
    auto result = cancelled->take();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancellation());
}

TEST(OcrPool, CancelledWhileRunningAJobIsAskedToStopAndItsResultDiscarded)
{
    std::latch started { 1 };
    std::atomic<bool> sawStop { false };
    OcrPool pool(1, [&](const GreyImage& image, std::stop_token stop) -> nearkit::Result<std::string> {
        if (image.width == 2)
            return std::string("next");
        started.count_down();
        while (!stop.stop_requested())
            std::this_thread::yield();
        sawStop = true;
        return std::string("too late");
    });
    auto ticket = pool.submit(job(1));
    started.wait();
    ticket->cancel();
    auto result = ticket->take();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancellation());
    // The OCR thread is free again only once the stopped job has returned.
    auto next = pool.submit(job(2));
    while (!sawStop.load())
        std::this_thread::yield();
    EXPECT_EQ(next->take().valueOr(""), "next");
}

TEST(OcrPool, EndingThePoolStopsRunningJobsAndCancelsQueuedOnes)
{
    std::latch started { 1 };
    std::atomic<bool> sawStop { false };
    std::atomic<int> runs { 0 };
    std::shared_ptr<OcrTicket> running, queued;
    {
        OcrPool pool(1, [&](const GreyImage&, std::stop_token stop) -> nearkit::Result<std::string> {
            ++runs;
            started.count_down();
            while (!stop.stop_requested())
                std::this_thread::yield();
            sawStop = true;
            return std::string("too late");
        });
        running = pool.submit(job(1));
        queued = pool.submit(job(2));
        started.wait();
    }
    EXPECT_TRUE(sawStop.load());
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(running->take());
    EXPECT_FALSE(queued->take());
}

TEST(OcrPool, ConcurrentTakesOfARunningJobAllGetItsResult)
{
    Gate gate;
    std::atomic<int> runs { 0 };
    OcrPool pool(1, [&](const GreyImage&, std::stop_token) -> nearkit::Result<std::string> {
        ++runs;
        gate.started.count_down();
        gate.open.acquire();
        return std::string("shared");
    });
    auto ticket = pool.submit(job(1));
    gate.started.wait();
    std::vector<std::string> results(4);
    {
        std::vector<std::jthread> takers;
        for (auto& result : results)
            takers.emplace_back([&] { result = ticket->take().valueOr("error"); });
        gate.open.release();
    }
    EXPECT_EQ(results, std::vector<std::string>(4, "shared"));
    EXPECT_EQ(runs.load(), 1);
}

TEST(OcrPool, RecognisesRealPagesOnEnginesBorrowedFromTheShelf)
{
    GreyImage page = test::renderedPage(test::dataPath("extract/ocr-label-value.html"));
    OcrPool pool(2);
    int64_t before = tesseract::Engine::createdCount();
    for (int round = 0; round < 3; ++round) {
        std::vector<std::shared_ptr<OcrTicket>> tickets;
        for (int i = 0; i < 4; ++i)
            tickets.push_back(pool.submit(page));
        for (auto& ticket : tickets) {
            auto text = ticket->take();
            ASSERT_TRUE(text) << text.error().description;
            EXPECT_NE(text->find("minji@example.com"), std::string::npos) << *text;
        }
    }
    // Twelve pages on two OCR threads and this thread's take-backs: engines are made only when
    // every one made before is lent out, so never more than those three threads.
    EXPECT_LE(tesseract::Engine::createdCount() - before, 3);
}

}
}
