#include "mcp/ReplyOnce.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace nearkit::test {
namespace {

using Answers = std::vector<std::optional<std::string>>;

mcp::ReplyOnce<std::string> recordingInto(Answers& answers)
{
    return [&answers](std::optional<std::string> answer) { answers.push_back(std::move(answer)); };
}

TEST(ReplyOnce, CopiesShareTheOneAnswer)
{
    Answers answers;
    {
        auto reply = recordingInto(answers);
        auto copy = reply;
        copy("first");
    }
    EXPECT_EQ(answers, (Answers { "first" }));
}

TEST(ReplyOnceDeathTest, ASecondAnswerStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Answers answers;
            auto reply = recordingInto(answers);
            auto copy = reply;
            reply("first");
            copy("second");
        },
        "answered");
}

TEST(ReplyOnceDeathTest, AMissingAnswerStopsTheProcessInEveryBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH({ Answers answers; auto reply = recordingInto(answers); }, "answered");
}

}
}
