#include "search/QueryText.h"
#include "search/FileSearch.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

const std::string kGiveAQuery = "Give a query: words to look for in file names and contents.";

std::string clause(const std::string& escapedWord)
{
    return "(kMDItemTextContent == \"*" + escapedWord + "*\"cdw || kMDItemFSName == \"*" + escapedWord + "*\"cdw)";
}

struct Case {
    const char* name;
    std::string query;
    std::optional<std::string> kind;
    std::string expected;   // the query text, or the failure sentence
};

TEST(QueryText, IsBuiltByteForByte)
{
    const Case cases[] = {
        { "one word", "tax", std::nullopt, clause("tax") },
        { "words and kind in order", "tax 2023", "pdf",
            clause("tax") + " && " + clause("2023") + " && kMDItemContentTypeTree == \"com.adobe.pdf\"" },
        { "several blanks make no empty clause", "  a \t\n b  ", std::nullopt, clause("a") + " && " + clause("b") },
        { "Unicode white space splits", "a\u3000b\u2028c\u00A0d", std::nullopt,
            clause("a") + " && " + clause("b") + " && " + clause("c") + " && " + clause("d") },
        { "quote escaped", "say\"hi", std::nullopt, clause("say\\\"hi") },
        { "backslash doubled before quotes are escaped", "a\\\"b", std::nullopt, clause("a\\\\\\\"b") },
        { "asterisk passes through", "re*port", std::nullopt, clause("re*port") },
        { "kind in capitals", "x", "PdF", clause("x") + " && kMDItemContentTypeTree == \"com.adobe.pdf\"" },
        { "empty kind adds nothing", "x", "", clause("x") },
        { "image", "x", "image", clause("x") + " && kMDItemContentTypeTree == \"public.image\"" },
        { "text", "x", "text", clause("x") + " && kMDItemContentTypeTree == \"public.text\"" },
        { "document", "x", "Document", clause("x") + " && kMDItemContentTypeTree == \"public.content\"" },
        { "Korean", "보고서", std::nullopt, clause("보고서") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = search::queryText(c.query, c.kind);
        ASSERT_TRUE(text) << text.error().description;
        EXPECT_EQ(*text, c.expected);
    }
}

TEST(QueryText, FailsWithTheFirstFailingCheck)
{
    const Case cases[] = {
        { "empty query", "", std::nullopt, kGiveAQuery },
        { "only blanks", " \t\r\n\u2029 ", std::nullopt, kGiveAQuery },
        { "no words before a bad kind", "   ", "zip", kGiveAQuery },
        { "unknown kind quoted as given", "x", "Zip", "Unknown kind \"Zip\". Use pdf, image, text or document, or leave it out." },
        { "kind is not trimmed", "x", " pdf", "Unknown kind \" pdf\". Use pdf, image, text or document, or leave it out." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto words = FileSearch::queryWords(c.query, c.kind);
        ASSERT_FALSE(words);
        EXPECT_EQ(words.error().description, c.expected);
    }
}

}
}
