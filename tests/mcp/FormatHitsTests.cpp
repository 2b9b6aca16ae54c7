#include "mcp/FormatHits.h"

#include <gtest/gtest.h>

namespace nearkit::mcp {
namespace {

using FileSearch::Hit;

TEST(FormatHits, WritesOneLinePerHitInTheGivenOrder)
{
    auto may = WallClock::time_point(std::chrono::seconds(1714555800)) + std::chrono::milliseconds(750);
    struct Case {
        const char* name;
        std::vector<Hit> hits;
        std::string query;
        std::string expected;
        std::string note = {};
    };
    const Case cases[] = {
        { "nothing found names the query untrimmed", {}, " tax ", "No files found for \" tax \"." },
        { "date and size", { { "/a/b.pdf", may, 1234 } }, "b", "/a/b.pdf  (modified 2024-05-01T09:30:00Z, 1234 bytes)" },
        { "date without size", { { "/a", may, std::nullopt } }, "a", "/a  (modified 2024-05-01T09:30:00Z)" },
        { "size without date is the bare path", { { "/a", std::nullopt, 5 } }, "a", "/a" },
        { "lines joined, none after the last", { { "/x", std::nullopt, {} }, { "/y", may, 0 } }, "q",
            "/x\n/y  (modified 2024-05-01T09:30:00Z, 0 bytes)" },
        { "a note follows the hits", { { "/x", std::nullopt, {} } }, "q", "/x\nNot complete.", "Not complete." },
        { "a note follows nothing found", {}, "q", "No files found for \"q\".\nNot complete.", "Not complete." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatHits(c.hits, c.query, c.note), c.expected);
    }
}

}
}
