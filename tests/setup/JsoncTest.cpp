#include "setup/Jsonc.h"
#include "setup/JsoncEdit.h"

#include <gtest/gtest.h>

namespace nearkit::test {
namespace {

using jsonc::OrderedJson;

// The comments of a text, in order, as written.
std::vector<std::string> commentsOf(std::string_view text)
{
    EXPECT_TRUE(jsonc::blanked(text).has_value()) << text;
    auto found = jsonc::comments(text);
    return { found.begin(), found.end() };
}

TEST(Jsonc, ReadsCommentsAndTrailingCommasAndNothingElse)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> value;   // as strict JSON; nothing when refused
    };
    const Case cases[] = {
        { "strict JSON", R"({"a":[1,2.5e3,true,null],"b":{"c":"d"}})", R"({"a":[1,2.5e3,true,null],"b":{"c":"d"}})" },
        { "line comments", "// servers\n{\"a\": 1 // one\n}\n// end", R"({"a":1})" },
        { "block comments, one over lines", "/* a\n * b */{/**/\"a\"/*x*/:/*y*/1/***/}", R"({"a":1})" },
        { "trailing commas in objects and arrays", "{\"a\": [1, 2,], \"b\": {\"c\": 1,},}", R"({"a":[1,2],"b":{"c":1}})" },
        { "a trailing comma before a comment", "{\"a\": 1, // last\n}", R"({"a":1})" },
        { "comment markers inside texts are text", R"({"u": "http://x/*y*/", "q": "a\"//b"})",
          R"({"u":"http://x/*y*/","q":"a\"//b"})" },
        { "a byte-order mark", "\xEF\xBB\xBF{\"a\": 1}", R"({"a":1})" },
        { "a comment at the end without a line feed", "{}// end", "{}" },
        { "an unterminated block comment", "{} /* open", std::nullopt },
        { "a lone slash", "{\"a\": 1 / 2}", std::nullopt },
        { "an unterminated text", "{\"a\": \"open}", std::nullopt },
        { "a line feed inside a text", "{\"a\": \"two\nlines\"}", std::nullopt },
        { "a comma alone in an array", "[,]", std::nullopt },
        { "a comma alone in an object", "{,}", std::nullopt },
        { "two commas", "[1,,]", std::nullopt },
        { "a comma after a colon", "{\"a\":,}", std::nullopt },
        { "a key without a value", "{\"a\",}", std::nullopt },
        { "a leading comma", "[,1]", std::nullopt },
        { "a repeated key", "{\"a\": 1, /* again */ \"a\": 2}", std::nullopt },
        { "single quotes", "{'a': 1}", std::nullopt },
        { "a hash comment", "# no\n{}", std::nullopt },
        { "invalid UTF-8 in a text", "{\"a\": \"caf\xe9\"}", std::nullopt },
        { "cut off", "{\"a\": [1, 2", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto parsed = jsonc::parse(testCase.text);
        ASSERT_EQ(parsed.has_value(), testCase.value.has_value());
        if (testCase.value) {
            EXPECT_EQ(*parsed, Json::parse(*testCase.value));
        }
        if (auto blanked = jsonc::blanked(testCase.text)) {
            EXPECT_EQ(blanked->size(), testCase.text.size()) << "offsets must stay";
        }
    }
}

const OrderedJson kEntry = { { "type", "stdio" }, { "command", "/usr/bin/nearkit" }, { "args", { "--mcp" } } };

TEST(JsoncEdit, AddsOrReplacesOnlyTheEntryText)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        { "an empty file", "",
          "{\n  \"servers\": {\n    \"tarsel-nearkit\": {\n      \"type\": \"stdio\",\n      \"command\": \"/usr/bin/nearkit\",\n"
          "      \"args\": [\"--mcp\"]\n    }\n  }\n}\n" },
        { "VS Code's own empty file, tab-indented, with comments",
          "// My servers\n{\n\t\"servers\": {\n\t\t// none yet\n\t},\n\n\t\"inputs\": []\n}\n",
          "// My servers\n{\n\t\"servers\": {\n\t\t// none yet\n\t\t\"tarsel-nearkit\": {\n\t\t\t\"type\": \"stdio\",\n"
          "\t\t\t\"command\": \"/usr/bin/nearkit\",\n\t\t\t\"args\": [\"--mcp\"]\n\t\t}\n\t},\n\n\t\"inputs\": []\n}\n" },
        { "after the last server and the comment on its line",
          "{\n  \"servers\": {\n    \"github\": { \"url\": \"https://x\" } // work\n  }\n}",
          "{\n  \"servers\": {\n    \"github\": { \"url\": \"https://x\" }, // work\n    \"tarsel-nearkit\": {\n"
          "      \"type\": \"stdio\",\n      \"command\": \"/usr/bin/nearkit\",\n      \"args\": [\"--mcp\"]\n    }\n  }\n}" },
        { "a trailing comma stays a trailing comma",
          "{\n  \"servers\": {\n    \"a\": {},\n  },\n}",
          "{\n  \"servers\": {\n    \"a\": {},\n    \"tarsel-nearkit\": {\n      \"type\": \"stdio\",\n"
          "      \"command\": \"/usr/bin/nearkit\",\n      \"args\": [\"--mcp\"]\n    },\n  },\n}" },
        { "the old entry's value replaced where it stands, comments around it kept",
          "{\n  \"servers\": {\n    /* ours */ \"tarsel-nearkit\": {\"command\": \"/old\"}, // was old\n    \"b\": {}\n  }\n}",
          "{\n  \"servers\": {\n    /* ours */ \"tarsel-nearkit\": {\n      \"type\": \"stdio\",\n"
          "      \"command\": \"/usr/bin/nearkit\",\n      \"args\": [\"--mcp\"]\n    }, // was old\n    \"b\": {}\n  }\n}" },
        { "no servers yet: added after the last member", "{\n    \"theme\": \"dark\" /* mine */\n}\n",
          "{\n    \"theme\": \"dark\", /* mine */\n    \"servers\": {\n        \"tarsel-nearkit\": {\n"
          "            \"type\": \"stdio\",\n            \"command\": \"/usr/bin/nearkit\",\n            \"args\": [\"--mcp\"]\n"
          "        }\n    }\n}\n" },
        { "servers that is no object is replaced", "{\n  \"servers\": null, // later\n  \"x\": 1\n}",
          "{\n  \"servers\": {\n    \"tarsel-nearkit\": {\n      \"type\": \"stdio\",\n      \"command\": \"/usr/bin/nearkit\",\n"
          "      \"args\": [\"--mcp\"]\n    }\n  }, // later\n  \"x\": 1\n}" },
        { "one line stays one line", R"({"servers": {"a": 1}} // end)",
          R"({"servers": {"a": 1, "tarsel-nearkit": {"type": "stdio", "command": "/usr/bin/nearkit", "args": ["--mcp"]}}} // end)" },
        { "an empty object on one line opens up", "{}",
          "{\n  \"servers\": {\n    \"tarsel-nearkit\": {\n      \"type\": \"stdio\",\n      \"command\": \"/usr/bin/nearkit\",\n"
          "      \"args\": [\"--mcp\"]\n    }\n  }\n}" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto after = jsonc::withMember(testCase.before, "servers", "tarsel-nearkit", kEntry);
        ASSERT_TRUE(after);
        EXPECT_EQ(*after, testCase.after);
        EXPECT_EQ(commentsOf(*after), commentsOf(testCase.before));
    }
}

TEST(JsoncEdit, RemovesTheEntryWithItsCommaAndItsLines)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        { "the first of two", "{\n  \"servers\": {\n    \"tarsel-nearkit\": {\n      \"command\": \"x\"\n    },\n    \"b\": {} // b\n  }\n}",
          "{\n  \"servers\": {\n    \"b\": {} // b\n  }\n}" },
        { "the last: the comma before it goes",
          "{\n  \"servers\": {\n    \"a\": {}, // a\n\n    \"tarsel-nearkit\": {}\n  }\n}",
          "{\n  \"servers\": {\n    \"a\": {} // a\n\n  }\n}" },
        { "the last with a trailing comma", "{\"servers\": {\n  \"a\": 1,\n  \"tarsel-nearkit\": {},\n}}",
          "{\"servers\": {\n  \"a\": 1,\n}}" },
        { "the only one, with a comment after it", "{\"servers\": {\"tarsel-nearkit\": {} /* ours */}}",
          "{\"servers\": { /* ours */}}" },
        { "one line", R"({"servers": {"a": 1, "tarsel-nearkit": {}, "b": 2}})", R"({"servers": {"a": 1, "b": 2}})" },
        { "not there", "{ // nothing\n\"servers\": {\"a\": 1}}", "{ // nothing\n\"servers\": {\"a\": 1}}" },
        { "servers no object", R"({"servers": [1]})", R"({"servers": [1]})" },
        { "an empty file", "", "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto after = jsonc::withoutMember(testCase.before, "servers", "tarsel-nearkit");
        ASSERT_TRUE(after);
        EXPECT_EQ(*after, testCase.after);
        auto value = jsonc::parse(testCase.after.empty() ? "{}" : testCase.after);
        ASSERT_TRUE(value);
        EXPECT_FALSE(value->contains("servers") && (*value)["servers"].contains("tarsel-nearkit"));
    }
}

TEST(JsoncEdit, WhatIsNotJsonWithCommentsIsRefused)
{
    for (std::string text : { "[]", "\"text\"", "{\"a\": 1,,}", "{\"servers\": {} /* open", "{}{}", "{\"a\":1,\"a\":2}" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(jsonc::withMember(text, "servers", "tarsel-nearkit", kEntry));
        EXPECT_FALSE(jsonc::withoutMember(text, "servers", "tarsel-nearkit"));
    }
}

}
}
