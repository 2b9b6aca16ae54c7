#include "search/QueryLanguage.h"
#include "search/QuerySql.h"
#include "search/QueryText.h"

#include <gtest/gtest.h>

namespace nearkit::search {
namespace {

// Stand-in foldings that show where values go without needing an index.
Folding plainFolding()
{
    return {
        [](std::string_view text) {
            std::vector<std::string> terms;
            std::string current;
            for (char c : text) {
                if (c == ' ' || c == '-' || c == '\'' || c == ';') {
                    if (!current.empty())
                        terms.push_back(std::move(current)), current.clear();
                } else {
                    current += c;
                }
            }
            if (!current.empty())
                terms.push_back(current);
            return terms;
        },
        [](std::string_view name) { return std::string(name); },
    };
}

TEST(QueryLanguage, ReadsComparisonsWithWildcardsEscapesAndModifiers)
{
    auto parsed = parseQuery(R"(kMDItemFSName == "*a\"b\\c\*d*"cdw)");
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->kind, QueryNode::Kind::Comparison);
    const Comparison& comparison = parsed->comparison;
    EXPECT_EQ(comparison.attribute, "kMDItemFSName");
    EXPECT_EQ(comparison.value, (Pattern { { "", "a\"b\\c*d", "" } }));
    EXPECT_TRUE(comparison.ignoreCase && comparison.ignoreDiacritics && comparison.wordBased);
    EXPECT_FALSE(comparison.negated);
}

TEST(QueryLanguage, OrBindsLooserThanAnd)
{
    auto parsed = parseQuery(R"(a == "1" && b == "2" || (c != "3" || d == "4"))");
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->kind, QueryNode::Kind::Any);
    ASSERT_EQ(parsed->children.size(), 2u);
    EXPECT_EQ(parsed->children[0].kind, QueryNode::Kind::All);
    EXPECT_EQ(parsed->children[1].kind, QueryNode::Kind::Any);
    EXPECT_TRUE(parsed->children[1].children[0].comparison.negated);
}

TEST(QueryLanguage, ReadsEveryQueryTheSearchBuilds)
{
    for (const char* query : { "tax", "a\"b", "c:\\dir", "*", "\"", "\\", "x y z", "'; DROP TABLE items; --", "보고서를" }) {
        SCOPED_TRACE(query);
        auto text = queryText(query, "pdf");
        ASSERT_TRUE(text);
        EXPECT_TRUE(parseQuery(*text));
    }
}

TEST(QueryLanguage, RefusesWhatItCannotRead)
{
    std::string deep(kMaxNesting + 1, '(');
    deep += "a == \"b\"" + std::string(kMaxNesting + 1, ')');
    std::string many;
    for (size_t i = 0; i <= kMaxComparisons; ++i)
        many += std::string(i ? " && " : "") + "a == \"b\"";
    const std::string cases[] = {
        "", "a", "a ==", "a == b", "a == \"b", "a == \"b\\", "a == \"b\"x", "a = \"b\"", "(a == \"b\"",
        "a == \"b\")", "a == \"b\" &&", "&& a == \"b\"", "a == \"b\" || || a == \"b\"", "== \"b\"", deep, many,
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_FALSE(parseQuery(text));
    }
}

TEST(QuerySql, PutsEveryValueIntoParameters)
{
    auto text = queryText("'; DROP TABLE items; -- x\"y", "text");
    ASSERT_TRUE(text);
    auto parsed = parseQuery(*text);
    ASSERT_TRUE(parsed);
    SqlCondition condition = sqlCondition(*parsed, plainFolding());
    EXPECT_EQ(condition.sql.find("DROP"), std::string::npos);
    EXPECT_EQ(condition.sql.find("x\"y"), std::string::npos);
    EXPECT_EQ(condition.sql.find("public.text"), std::string::npos);
    size_t markers = std::count(condition.sql.begin(), condition.sql.end(), '?');
    EXPECT_EQ(markers, condition.parameters.size());
    EXPECT_NE(std::find(condition.parameters.begin(), condition.parameters.end(), "*x\"y*"), condition.parameters.end());
}

TEST(QuerySql, GlobsFollowTheValueShape)
{
    struct Case {
        const char* query;
        std::vector<std::string> parameters;
    };
    const Case cases[] = {
        { R"(kMDItemTextContent == "*tax*"cdw)", { "*tax*" } },
        { R"(kMDItemTextContent == "tax*"cdw)", { "tax*" } },
        { R"(kMDItemTextContent == "*tax")", { "*tax" } },
        { R"(kMDItemTextContent == "*e-mail*"cdw)", { "*e*", "*mail*" } },
        { R"(kMDItemFSName == "*a[1]?*"c)", { "*a[[]1][?]*" } },
        { R"(kMDItemFSName == "*a\*b*"c)", { "*a[*]b*" } },
        { R"(kMDItemContentTypeTree == "public.text")", { "public.text" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto parsed = parseQuery(c.query);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(sqlCondition(*parsed, plainFolding()).parameters, c.parameters);
    }
}

TEST(QuerySql, KeepsLongChainsShallow)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += std::string(i ? " && " : "") + "kMDItemFSName == \"*w*\"";
    auto parsed = parseQuery(text);
    ASSERT_TRUE(parsed);
    SqlCondition condition = sqlCondition(*parsed, plainFolding());
    int depth = 0, deepest = 0;
    for (char c : condition.sql) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        deepest = std::max(deepest, depth);
    }
    EXPECT_LT(deepest, 20);
}

}
}
