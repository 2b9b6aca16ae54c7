/*
 * Checks that parseJson refuses trailing text, invalid UTF-8, numbers beyond double and nesting
 * past kMaxJsonDepth. It also pins the exact output of compactJson and prettySortedJson.
 */
#include "base/Json.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

TEST(Json, RefusesWhatCannotBeParsedSafely)
{
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    } cases[] = {
        { "object", R"({"a":[1,2,{"b":null}]})", true },
        { "bare number is still JSON", "7", true },
        { "trailing garbage", "{} x", false },
        { "invalid UTF-8 inside a text", "\"\xFF\"", false },
        { "number beyond double", "1e999", false },
        { "deep but within the cap", std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'), true },
        { "one level too deep", std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'), false },
        { "brackets inside texts do not count", "[\"" + std::string(100000, '[') + "\"]", true },
        { "escaped quote keeps the text open", R"(["\"[[["])", true },
        { "hostile depth", std::string(100000, '[') , false },
    };
    // Depth counts only brackets outside strings. kMaxJsonDepth nested arrays pass and one more
    // fails. Neither 100000 brackets inside a string nor brackets after an escaped quote, which
    // keeps the string open, count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseJson(c.text).has_value(), c.parses);
    }
}

TEST(Json, WritesCompactLinesWithPlainSlashes)
{
    Json value = { { "path", "/a/b" }, { "text", "line\nbreak \"q\" 한 \u0001" }, { "n", 7 }, { "t", true } };
    EXPECT_EQ(compactJson(value), R"({"n":7,"path":"/a/b","t":true,"text":"line\nbreak \"q\" 한 \u0001"})");
}

TEST(Json, WritesPrettySortedTextWithSpacedColons)
{
    Json value = { { "b", Json::array({ 1, "/x" }) }, { "a", { { "z", nullptr }, { "y", Json::object() } } }, { "c", Json::array() } };
    // Expected layout: two spaces per level, space-colon-space after each key, empty containers on
    // one line and no final newline.
    EXPECT_EQ(prettySortedJson(value),
        "{\n"
        "  \"a\" : {\n"
        "    \"y\" : {},\n"
        "    \"z\" : null\n"
        "  },\n"
        "  \"b\" : [\n"
        "    1,\n"
        "    \"/x\"\n"
        "  ],\n"
        "  \"c\" : []\n"
        "}");
}

}
}
