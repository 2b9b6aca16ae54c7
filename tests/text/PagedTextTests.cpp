#include "text/PagedText.h"
#include "base/Text.h"
#include "text/PlainText.h"
#include "wrap/icu/Graphemes.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nearkit::TextExtractor {
namespace {

constexpr Budget kBudget { 40000, 40.0 };

// The page texts of a result read whole in order, found by their spans.
std::vector<std::string> pageTexts(const Result& result)
{
    std::vector<std::string> pages;
    for (size_t k = 0; k < result.spans.size(); ++k) {
        size_t end = k + 1 < result.spans.size() ? result.spans[k + 1].start - 2 : result.text.size();   // less the blank line
        pages.push_back(result.text.substr(result.spans[k].textStart, end - result.spans[k].textStart));
    }
    return pages;
}

// Whether pieces whose code points all stand alone are handed over as such, as decoders do.
enum class Vouch { Never, WherePossible };

bool standsAlone(std::string_view piece)
{
    for (size_t at = 0; at < piece.size();) {
        if (!icu::standsAlone(nextCodePoint(piece, at)))
            return false;
    }
    return true;
}

Result paged(std::string_view text, std::optional<std::string> pages = std::nullopt, size_t pieceBytes = 1000,
    Budget budget = { INT64_MAX, 40.0 }, Vouch vouch = Vouch::Never)
{
    PagedText paged(std::move(pages), budget);
    // Pieces cut anywhere but inside a UTF-8 sequence, as decoders hand them over.
    while (!text.empty()) {
        size_t size = std::min(pieceBytes, text.size());
        while (size < text.size() && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
            ++size;
        std::string_view piece = text.substr(0, size);
        if (vouch == Vouch::WherePossible && standsAlone(piece))
            paged.appendStandingAlone(piece);
        else
            paged.append(piece);
        text.remove_prefix(size);
    }
    auto result = paged.finish("text");
    EXPECT_TRUE(result) << result.error().description;
    return result ? std::move(result).value() : Result {};
}

std::string repeated(std::string_view piece, size_t times)
{
    std::string text;
    for (size_t k = 0; k < times; ++k)
        text += piece;
    return text;
}

TEST(PagedText, DividesAtALineFeedNearTheLimitOrElseAtACharacter)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<int64_t> pageCharacters;
    };
    const Case cases[] = {
        { "one page is the text unmarked", repeated("word ", 800), { 4000 } },
        { "lines of 100: each page ends after its last line", repeated(std::string(99, 'a') + "\n", 100), { 4000, 4000, 2000 } },
        { "a line feed 1200 characters back is too far", std::string(2799, 'a') + "\n" + std::string(5000, 'b'), { 4000, 3800 } },
        { "a line feed 999 characters back ends the page", std::string(3000, 'a') + "\n" + std::string(5000, 'b'), { 3001, 4000, 1000 } },
        { "Korean without line feeds", repeated("한국어", 3000), { 4000, 4000, 1000 } },
        { "a letter and its combining accent stay together", repeated("e\xCC\x81", 4500), { 4000, 500 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result result = paged(c.text);
        EXPECT_EQ(result.pageCount, static_cast<int64_t>(c.pageCharacters.size()));
        if (c.pageCharacters.size() == 1) {
            EXPECT_EQ(result.text, c.text);
            EXPECT_TRUE(result.spans.empty());
            continue;
        }
        std::vector<std::string> pages = pageTexts(result);
        std::vector<int64_t> characters;
        std::string joined;
        for (const std::string& page : pages) {
            characters.push_back(icu::graphemeCount(page));
            joined += page;
        }
        EXPECT_EQ(characters, c.pageCharacters);
        EXPECT_EQ(joined, c.text);   // nothing lost, nothing repeated, no cluster split
    }
}

// Pieces whose code points all stand alone are counted without the break iterator, and the
// others with it: the pages must be the break iterator's wherever the pieces are cut, even between
// CR and LF, a letter and its mark, or the parts of an emoji sequence.
TEST(PagedText, PagesAreTheSameWhenPiecesAreVouchedToStandAlone)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        { "Korean and English lines ending in CR LF", repeated("분기 보고서: 매출은 12% 늘었고, Revenue grew.\r\n", 600) },
        { "one long line of Korean", repeated("한국어 ", 5000) },
        { "line feeds either side of the window", repeated(std::string(2999, 'a') + "\r\n" + std::string(3001, 'b') + "\n", 4) },
        { "CRs and LFs alone and paired", repeated("ab\r\r\n\n", 3000) },
        { "a combining mark now and then", repeated("가나다 라마 " + repeated("x", 50) + "e\u0301\r\n", 300) },
        { "trailing jamo after syllables", repeated("가\u11A8 한글 text ", 2000) },
        { "emoji sequences and flags", repeated("ok \U0001F469\u200D\U0001F4BB \U0001F44D\U0001F3FD \U0001F1F0\U0001F1F7 ", 1500) },
        { "mixed scripts and U+FFFD", repeated("\uFFFD Ωμέγα Привет \u0915\u094D\u0937 \u0E01\u0E33 \u06001 漢字 ", 800) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result reference = paged(c.text, std::nullopt, c.text.size());
        EXPECT_GT(reference.pageCount, 1);
        for (size_t pieceBytes : { 1, 3, 1000, 4099, 65536 }) {
            SCOPED_TRACE(pieceBytes);
            EXPECT_TRUE(paged(c.text, std::nullopt, pieceBytes, { INT64_MAX, 40.0 }, Vouch::WherePossible) == reference);
        }
    }
}

TEST(PagedText, SelectsPagesAndStopsOnTheBudgetLikeAPdf)
{
    std::string text;
    for (int line = 0; line < 1000; ++line)   // 40 lines a page, 25 pages
        text += "line " + std::to_string(1000 + line) + std::string(90, '.') + "\n";
    struct Case {
        const char* name;
        std::optional<std::string> pages;
        Budget budget;
        std::vector<int64_t> read, unread;
    };
    const Case cases[] = {
        { "no pages: in order until the budget is spent", std::nullopt, kBudget, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, { 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25 } },
        { "blank pages read like none", " \t", { 8000, 40.0 }, { 1, 2 }, { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25 } },
        { "selection order", "25,3-4", kBudget, { 25, 3, 4 }, {} },
        { "an open range within the budget", "20-", { 12000, 40.0 }, { 20, 21, 22 }, { 23, 24, 25 } },
        { "a zero budget still reads one page", std::nullopt, { 0, 40.0 }, { 1 }, { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result result = paged(text, c.pages, 1 << 16, c.budget);
        EXPECT_EQ(result.pageCount, 25);
        EXPECT_EQ(result.pages, c.read);
        EXPECT_EQ(result.unread, c.unread);
        ASSERT_EQ(result.spans.size(), c.read.size());
        for (size_t k = 0; k < c.read.size(); ++k) {
            const PageSpan& span = result.spans[k];
            EXPECT_EQ(result.text.substr(span.start, span.textStart - span.start), "--- page " + std::to_string(c.read[k]) + " ---\n");
            // Page n holds lines 40(n-1) to 40n-1.
            EXPECT_EQ(result.text.substr(span.textStart, 9), "line " + std::to_string(1000 + 40 * (c.read[k] - 1)));
        }
    }

    PagedText bad("30", kBudget);
    bad.append(text);
    auto failed = bad.finish("text");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().description, "The file has 25 pages; page 30 does not exist.");
}

TEST(PlainText, KeepsAtMostTwoBlankLinesInARow)
{
    KeptText sink;
    PlainText text(sink);
    text.append("title");
    for (int k = 0; k < 1'000'000; ++k)
        text.paragraphEnd(false);
    text.append("body\n\n\n\n\nend");
    text.cellEnd();
    text.finish();
    EXPECT_EQ(sink.text(), "title\n\n\nbody\n\n\nend\t");
}

}
}

namespace nearkit::TextExtractor {
namespace {

// A note follows the page that holds its mark, whichever pages are asked for; where pages end
// is decided by the text alone, so notes never move a page's end.
TEST(PagedText, NotesFollowThePageOfTheirMark)
{
    auto read = [](std::optional<std::string> pages, bool withNotes) {
        PagedText paged(std::move(pages), kBudget);
        for (int line = 0; line < 100; ++line) {   // 100 lines of 100 characters: three pages
            std::string mark = "[" + std::to_string(line) + "]";
            bool marked = line == 10 || line == 60;
            paged.append(std::string(marked ? 47 : 50, 'w'));
            if (marked)
                paged.append(mark);
            if (marked && withNotes)
                paged.note(std::to_string(line), "note " + std::to_string(line));
            paged.append(std::string(49, 'w') + "\n");
        }
        return paged.finish("text");
    };
    auto all = read(std::nullopt, true);
    ASSERT_TRUE(all);
    auto plain = read(std::nullopt, false);
    ASSERT_TRUE(plain);
    std::vector<std::string> pages = pageTexts(*all);
    std::vector<std::string> plainPages = pageTexts(*plain);
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_EQ(plainPages.size(), 3u);
    EXPECT_EQ(pages[0], plainPages[0] + "\n[10] note 10\n");
    EXPECT_EQ(pages[1], plainPages[1] + "\n[60] note 60\n");
    EXPECT_EQ(pages[2], plainPages[2]);

    auto second = read("2", true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, pages[1]);

    PagedText one(std::nullopt, kBudget);
    one.append("a[1]");
    one.note("1", "the note");
    one.append(" b");
    auto whole = one.finish("text");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->text, "a[1] b\n\n[1] the note\n");
}

}
}
