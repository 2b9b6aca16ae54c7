#include "pdf/TextLayer.h"

#include <gtest/gtest.h>

namespace nearkit::TextExtractor {
namespace {

TEST(TextLayer, CountsUnreadableCharactersAmongVisibleOnes)
{
    struct Case {
        const char* name;
        std::string text;
        double share;
    };
    const Case cases[] = {
        { "plain text", "Quarterly report 2024", 0.0 },
        { "Korean text", "분기 보고서", 0.0 },
        { "nothing visible", " \t\n", 0.0 },
        { "replacement characters", "\uFFFD\uFFFD ab", 0.5 },
        { "white space does not count", "\uFFFD   \n\n   a", 0.5 },
        { "private use, both planes", "\uF0B7\U000F0001\U00100001a", 0.75 },
        { "controls", "\x01\x1F\x7F\xC2\x85x", 0.75 },   // U+0085 is white space, U+007F a control
        { "C1 control", "\xC2\x80" "abc", 0.25 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_DOUBLE_EQ(unreadableShare(test.text), test.share);
    }
}

TEST(TextLayer, IsUsableWhenLongEnoughAndMostlyReadable)
{
    std::string readable(30, 'a');
    std::string quarter = std::string(30, 'a') + "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD";   // 10 of 40
    std::string justBelow = std::string(31, 'a') + "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD";   // 10 of 41
    EXPECT_TRUE(isUsableTextLayer(readable, 30));
    EXPECT_FALSE(isUsableTextLayer(readable.substr(0, 19), 19));
    EXPECT_TRUE(isUsableTextLayer(readable.substr(0, 20), 20));
    EXPECT_FALSE(isUsableTextLayer(quarter, 40));
    EXPECT_TRUE(isUsableTextLayer(justBelow, 41));
}

}
}
