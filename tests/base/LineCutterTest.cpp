/*
 * Runs LineCutter over lists of chunks and compares the lines it yields with the expected ones. A
 * 10 MiB line shows that a line has no length cap.
 */
#include "base/LineCutter.h"

#include <gtest/gtest.h>

namespace nearkit {
namespace {

// Feeds every chunk in order to one cutter, which appends each LF-terminated line to lines. finish
// then yields any unterminated tail; withLast false skips it, so only LF-ended lines are returned.
std::vector<std::string> cut(const std::vector<std::string>& chunks, bool withLast = true)
{
    LineCutter cutter;
    std::vector<std::string> lines;
    for (const auto& chunk : chunks)
        cutter.feed(chunk, lines);
    std::string last;
    if (withLast && cutter.finish(last))
        lines.push_back(last);
    return lines;
}

TEST(LineCutter, CutsLinesAsTheTransportPromises)
{
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    } cases[] = {
        { "plain", { "a\nb\n" }, { "a", "b" } },
        { "CRLF drops one CR", { "a\r\n", "b\r\r\n" }, { "a", "b\r" } },
        { "lone CR is content", { "a\rb\n" }, { "a\rb" } },
        { "empty lines are lines", { "\n\nx\n" }, { "", "", "x" } },
        { "last line without LF", { "a\nb" }, { "a", "b" } },
        { "no input, no line", {}, {} },
        { "line split over chunks", { "ab", "c", "d\ne" }, { "abcd", "e" } },
        { "CR and LF in separate chunks", { "a\r", "\n" }, { "a" } },
        { "invalid UTF-8 replaced", { "\xFFok\n" }, { "\uFFFDok" } },
        { "character split over chunks stays whole", { "\xED\x95", "\x9C\n" }, { "한" } },
    };
    // A CR directly before LF is dropped once, even when split across chunks, and any other CR
    // stays. Bad UTF-8 becomes U+FFFD, yet a character split between chunks comes out whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cut(c.chunks), c.lines);
    }
}

TEST(LineCutter, HasNoLengthLimit)
{
    std::string big(10 * 1024 * 1024, 'x');
    std::vector<std::string> chunks;
    for (size_t i = 0; i < big.size(); i += 65536)
        chunks.push_back(big.substr(i, 65536));
    chunks.push_back("\n");
    auto lines = cut(chunks, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), big.size());
}

}
}
