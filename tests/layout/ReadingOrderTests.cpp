#include "layout/ReadingOrder.h"
#include "ocr/RecognizedLines.h"

#include <gtest/gtest.h>

namespace nearkit::TextExtractor {
namespace {

Line box(std::string text, double x, double y, double width, double height, int block = 0)
{
    return Line { std::move(text), x, y, width, height, block };
}

// Twelve wide lines in the recognizer's order, a left and a right one per row.
std::vector<Line> twoColumnPage(int rows)
{
    std::vector<Line> lines;
    for (int i = 0; i < rows; ++i) {
        double y = 0.9 - 0.05 * i;
        lines.push_back(box("L" + std::to_string(i), 0.05, y, 0.40, 0.02));
        lines.push_back(box("R" + std::to_string(i), 0.55, y, 0.40, 0.02));
    }
    return lines;
}

TEST(OrderedText, FollowsTheRowAndColumnRules)
{
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::string expected;
    };
    const Case cases[] = {
        { "no lines", {}, "" },
        { "one line", { box("only", 0.1, 0.1, 0.5, 0.02) }, "only" },
        { "wide gap in a row is a tab", { box("Total", 0.0, 0.5, 0.30, 0.02), box("12.50", 0.60, 0.5, 0.1, 0.02) }, "Total\t12.50" },
        { "gap below the left line's height is a space", { box("two", 0.30, 0.5, 0.1, 0.02), box("words", 0.0, 0.5, 0.29, 0.02) }, "words two" },
        { "overlapping boxes join with a space", { box("a", 0.0, 0.5, 0.3, 0.02), box("b", 0.2, 0.5, 0.3, 0.02) }, "a b" },
        // Overlap 0.125 is exactly half of the smaller height 0.25 (all values exact in binary).
        { "overlap of exactly half joins the row", { box("A", 0.0, 0.5, 0.1, 0.25), box("B", 0.125, 0.625, 0.1, 0.25) }, "A B" },
        { "overlap just under half opens a row", { box("A", 0.0, 0.5, 0.1, 0.25), box("B", 0.125, 0.6250001, 0.1, 0.25) }, "B\nA" },
        { "rows top first", { box("low", 0.0, 0.1, 0.2, 0.02), box("high", 0.0, 0.8, 0.2, 0.02), box("middle", 0.0, 0.5, 0.2, 0.02) }, "high\nmiddle\nlow" },
        // b overlaps a by 0.06 of 0.1 and joins; c overlaps a by only 0.02 (b by 0.06) and opens a row.
        { "lines compare with the row's first line only",
            { box("a", 0.0, 0.50, 0.1, 0.1), box("b", 0.2, 0.46, 0.1, 0.1), box("c", 0.4, 0.42, 0.1, 0.1) }, "a b\nc" },
        { "equal midY keeps the recognizer's order", { box("first", 0.1, 0.5, 0.2, 0.02), box("second", 0.1, 0.5, 0.2, 0.02) }, "first second" },
        { "equal midY keeps the recognizer's order, reversed", { box("second", 0.1, 0.5, 0.2, 0.02), box("first", 0.1, 0.5, 0.2, 0.02) }, "second first" },
        { "two columns keep the recognizer's order without tabs", twoColumnPage(6), "L0\nR0\nL1\nR1\nL2\nR2\nL3\nR3\nL4\nR4\nL5\nR5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orderedText(c.lines), c.expected);
    }
}

TEST(OrderedText, ElevenWideLinesAreOneColumnWithTabs)
{
    std::vector<Line> lines = twoColumnPage(6);
    lines.pop_back();
    EXPECT_FALSE(isTwoColumn(lines));
    EXPECT_EQ(orderedText(lines), "L0\tR0\nL1\tR1\nL2\tR2\nL3\tR3\nL4\tR4\nL5");
}

TEST(IsTwoColumn, CountsWideLinesOnEachSideOfASplit)
{
    auto page = [](int left, int right, double leftX, double leftWidth, double rightX, double rightWidth) {
        std::vector<Line> lines;
        for (int i = 0; i < left; ++i)
            lines.push_back(box("l", leftX, 0.9 - 0.05 * i, leftWidth, 0.02));
        for (int i = 0; i < right; ++i)
            lines.push_back(box("r", rightX, 0.9 - 0.05 * i, rightWidth, 0.02));
        return lines;
    };
    struct Case {
        const char* name;
        std::vector<Line> lines;
        bool expected;
    };
    const Case cases[] = {
        { "six and six around the middle", page(6, 6, 0.05, 0.40, 0.55, 0.40), true },
        { "seven and five", page(7, 5, 0.05, 0.40, 0.55, 0.40), false },
        { "short lines do not count", page(6, 6, 0.05, 0.25, 0.55, 0.25), false },
        // Only the last split position, 0.70, separates these; it must be reached exactly.
        { "split at 0.70 is included", page(6, 6, 0.44, 0.26, 0.70, 0.26), true },
        { "split at 0.30 is included", page(6, 6, 0.04, 0.26, 0.30, 0.26), true },
        { "gutter beyond 0.70", page(6, 6, 0.45, 0.26, 0.72, 0.26), false },
        { "one wide column", page(12, 0, 0.05, 0.9, 0, 0), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isTwoColumn(c.lines), c.expected);
    }
}

tesseract::TextLine textLine(tesseract::PixelBox box, std::vector<tesseract::Word> words)
{
    return tesseract::TextLine { "", box, std::move(words) };
}

TEST(ObservedLines, CutsLinesWhereWordsLieMoreThanTwoHeightsApart)
{
    // A 1000 × 1000 image; the line is 20 pixels high, so cuts fall at gaps over 40 pixels.
    struct Case {
        const char* name;
        int gap;
        bool spaceBefore;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "gap of two heights stays in the line", 40, true, { "Total 12.50" } },
        { "gap over two heights cuts", 41, true, { "Total", "12.50" } },
        { "no space written between the words", 5, false, { "Total12.50" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tesseract::TextLine line = textLine({ 100, 500, 300 + c.gap, 520 },
            { { "Total", { 100, 500, 200, 520 }, true }, { "12.50", { 200 + c.gap, 502, 300 + c.gap, 518 }, c.spaceBefore } });
        std::vector<std::string> texts;
        for (const Line& found : observedLines({ &line, 1 }, 1000, 1000))
            texts.push_back(found.text);
        EXPECT_EQ(texts, c.expected);
    }
}

TEST(ObservedLines, NormalisesBoxesToTheLowerLeftOrigin)
{
    tesseract::TextLine line = textLine({ 20, 10, 120, 30 }, { { "a", { 20, 12, 60, 30 }, true }, { "b", { 70, 10, 120, 28 }, true } });
    auto lines = observedLines({ &line, 1 }, 200, 100);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], box("a b", 0.1, 0.7, 0.5, 0.2));
    EXPECT_TRUE(observedLines({ &line, 1 }, 0, 100).empty());
}

TEST(InColumnOrder, ReadsTheLeftColumnThenTheRightBetweenFullWidthLines)
{
    std::vector<Line> lines { box("Heading", 0.3, 0.95, 0.4, 0.03) };
    for (const Line& line : twoColumnPage(7))
        lines.push_back(line);
    // L1 reaches past the first qualifying split, 0.45, but not into the right column at 0.55.
    lines[3].width = 0.43;
    lines.push_back(box("Footer", 0.3, 0.05, 0.4, 0.02));
    EXPECT_EQ(columnSplits(lines).front(), 0.45);
    std::string text = orderedText(inColumnOrder(lines));
    EXPECT_EQ(text, "Heading\nL0\nL1\nL2\nL3\nL4\nL5\nL6\nR0\nR1\nR2\nR3\nR4\nR5\nR6\nFooter");

    std::vector<Line> oneColumn { box("b", 0.1, 0.5, 0.2, 0.02), box("a", 0.1, 0.6, 0.2, 0.02) };
    EXPECT_EQ(inColumnOrder(oneColumn), oneColumn);
}

// A table row at height y: a label at 0.1 and an amount at 0.7, 0.02 high.
std::vector<Line> tableRow(std::string label, std::string amount, double y)
{
    return { box(std::move(label), 0.1, y, 0.2, 0.02), box(std::move(amount), 0.7, y, 0.1, 0.02) };
}

std::vector<Line> concatenated(std::initializer_list<std::vector<Line>> parts)
{
    std::vector<Line> lines;
    for (const auto& part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

TEST(OrderedText, KeepsAWrappedCellWithItsCell)
{
    // Rows 0.03 apart; a wrapped line 0.022 below the line it continues (boxes 0.002 apart).
    struct Case {
        const char* name;
        std::vector<Line> lines;   // in the source's order
        std::string expected;
    };
    const Case cases[] = {
        { "a label's second line drawn right after it",
            concatenated({ { box("Cash and cash", 0.1, 0.80, 0.2, 0.02), box("equivalents", 0.1, 0.778, 0.15, 0.02) },
                { box("1,234", 0.7, 0.80, 0.1, 0.02) }, tableRow("Total", "9,999", 0.74) }),
            "Cash and cash equivalents\t1,234\nTotal\t9,999" },
        { "values beside the label's last line",
            concatenated({ { box("Cash and cash", 0.1, 0.80, 0.2, 0.02) }, tableRow("equivalents", "1,234", 0.778) }),
            "Cash and cash equivalents\t1,234" },
        { "values centred beside a label of three lines",
            { box("Other financial", 0.1, 0.80, 0.2, 0.02), box("assets at fair", 0.1, 0.778, 0.2, 0.02), box("value", 0.1, 0.756, 0.1, 0.02),
                box("310,000", 0.7, 0.778, 0.1, 0.02) },
            "Other financial assets at fair value\t310,000" },
        { "stacked headings over two columns",
            { box("Item", 0.1, 0.80, 0.1, 0.02), box("2024", 0.5, 0.80, 0.1, 0.02), box("(KRW)", 0.5, 0.778, 0.1, 0.02),
                box("2023", 0.7, 0.80, 0.1, 0.02), box("(KRW)", 0.7, 0.778, 0.1, 0.02) },
            "Item\t2024 (KRW)\t2023 (KRW)" },
        { "the next row of a table is drawn after the last cell, not the label",
            concatenated({ tableRow("Revenue", "1,234", 0.80), { box("Current assets", 0.1, 0.778, 0.25, 0.02) } }),
            "Revenue\t1,234\nCurrent assets" },
        { "a line too far below its cell is a row of its own",
            concatenated({ { box("Cash", 0.1, 0.80, 0.2, 0.02), box("note", 0.1, 0.765, 0.15, 0.02) }, { box("1,234", 0.7, 0.80, 0.1, 0.02) } }),
            "Cash\t1,234\nnote" },
        { "a line reaching into the next column is no cell's",
            concatenated({ { box("Cash", 0.1, 0.80, 0.2, 0.02), box("a sentence across the table", 0.1, 0.778, 0.7, 0.02) },
                { box("1,234", 0.7, 0.80, 0.1, 0.02) } }),
            "Cash\t1,234\na sentence across the table" },
        { "prose lines never join",
            { box("first line of prose", 0.1, 0.80, 0.8, 0.02), box("second line", 0.1, 0.778, 0.4, 0.02) },
            "first line of prose\nsecond line" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orderedText(c.lines), c.expected);
    }
}

TEST(OrderedText, SetsBlocksApartButKeepsATableTogether)
{
    std::vector<Line> lines {
        box("Title", 0.1, 0.90, 0.2, 0.02, 0),
        box("prose one", 0.1, 0.85, 0.6, 0.02, 1),
        box("prose two", 0.1, 0.82, 0.6, 0.02, 1),
        box("Revenue", 0.1, 0.75, 0.2, 0.02, 2), box("1,234", 0.7, 0.75, 0.1, 0.02, 2),
        box("Cost", 0.1, 0.72, 0.2, 0.02, 3), box("(800)", 0.7, 0.72, 0.1, 0.02, 3),
        box("After the table", 0.1, 0.65, 0.6, 0.02, 4),
    };
    EXPECT_EQ(orderedText(lines), "Title\n\nprose one\nprose two\n\nRevenue\t1,234\nCost\t(800)\n\nAfter the table");
    // Recognised lines carry no blocks and stay one per line.
    for (Line& line : lines)
        line.block = 0;
    EXPECT_EQ(orderedText(lines), "Title\nprose one\nprose two\nRevenue\t1,234\nCost\t(800)\nAfter the table");
}

TEST(WithoutLeaders, ShortensLeadersThatLeadToAValue)
{
    struct Case {
        std::string row;
        std::string expected;
    };
    const Case cases[] = {
        { "1 Introduction .............. 1", "1 Introduction … 1" },
        { "1.1 Background . . . . . . . 23", "1.1 Background … 23" },
        { "Preface ······· iv", "Preface … iv" },
        { "Appendix ________ 41", "Appendix … 41" },
        { "Chapter 2\t.........\t17", "Chapter 2 … 17" },
        { "Total amount.........₩1,234,000", "Total amount … ₩1,234,000" },
        { "Balance ........ 12,000\t11,000", "Balance … 12,000\t11,000" },
        { "개요 ………… 3", "개요 … 3" },
        { "Three dots ... 5", "Three dots ... 5" },
        { "Signature: ____________", "Signature: ____________" },
        { "Wait.... and see", "Wait.... and see" },
        { "........ 5", "........ 5" },
        { "A ..... B ..... 5", "A ..... B … 5" },
        { "Version 1.2.3.4", "Version 1.2.3.4" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(withoutLeaders(c.row), c.expected);
    }
    EXPECT_EQ(orderedText(std::vector<Line> { box("Contents ....", 0.1, 0.5, 0.5, 0.02), box("3", 0.9, 0.5, 0.02, 0.02) }), "Contents … 3");
}

}
}
