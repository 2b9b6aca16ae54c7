/*
 * Checks parseStrictJson against parseJson on the same texts. Strict parsing refuses a key
 * repeated within one object at any depth, and both refuse anything after the value. When strict
 * parsing accepts, its value must equal the plain one and keep each number's kind.
 */
#include "base/Json.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

TEST(StrictJson, RefusesWhatARewriteWouldLose)
{
    struct Case { const char* name; std::string text; bool strict; bool plain; };
    // The NUL case is built with an explicit length of 13, so the bytes after the NUL stay in the
    // text. Keys repeated only across different objects are accepted.
    const Case cases[] = {
        { "an ordinary object", R"({"a":[1,{"b":null}],"c":"d"})", true, true },
        { "the same key in two objects", R"({"a":{"k":1},"b":{"k":2}})", true, true },
        { "the same key in objects of an array", R"([{"k":1},{"k":2}])", true, true },
        { "a duplicate at the top", R"({"k":1,"k":2})", false, true },
        { "a duplicate deep down", R"({"a":[{"b":{"k":1,"x":0,"k":1}}]})", false, true },
        { "a duplicate after a nested object closed", R"({"k":{"k":1},"k":2})", false, true },
        { "a NUL byte after the value", std::string("{}\0{\"lost\":1}", 13), false, false },
        { "a comment", "{} // note", false, false },
        { "a trailing comma", "[1,]", false, false },
        { "two values", "{} {}", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseStrictJson(c.text).has_value(), c.strict);
        EXPECT_EQ(parseJson(c.text).has_value(), c.plain);
        if (c.strict) {
            EXPECT_EQ(parseStrictJson(c.text), parseJson(c.text));
        }
    }
}

TEST(StrictJson, KeepsEveryKindOfValue)
{
    const std::string text = R"({"u":18446744073709551615,"i":-9223372036854775808,"f":-2.5e-7,"t":true,"n":null,)"
                             R"("s":"\u00e9\/\n","e":{},"a":[[],[{}]]})";
    auto strict = parseStrictJson(text);
    ASSERT_TRUE(strict);
    EXPECT_EQ(*strict, Json::parse(text));
    // The unsigned 64-bit maximum must stay an unsigned integer and the signed minimum an integer,
    // rather than either becoming a double.
    EXPECT_TRUE((*strict)["u"].is_number_unsigned());
    EXPECT_TRUE((*strict)["i"].is_number_integer());
}

}
}
