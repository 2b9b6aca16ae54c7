#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::TextExtractor {

// One line of text with its box, from the recognizer or from a PDF's text layer. The box is in
// normalised page coordinates: the page spans 0 to 1 on both axes, x grows to the right and y
// grows upward (origin at the lower left).
struct Line {
    std::string text;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    // Lines the source grouped together (a text layer's blocks): rows that share no block with
    // the row before are set apart by an empty line, as paragraphs are. The recognizer groups
    // nothing, so all its lines share block 0.
    int block = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midY() const { return y + height / 2; }

    // Lines are equal when their texts and boxes are.
    friend bool operator==(const Line& a, const Line& b)
    {
        return a.text == b.text && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

// Puts lines given in the source's order into reading order: rows top to bottom, each row
// joined by joinRow (from its right end when most of its letters read right to left, as a
// Hebrew or Arabic table row does); a two-column page keeps the order given, one row per line, where
// a row is the lines that follow each other on one row of one column, joined left to right. Runs of
// leaders that only lead to a value become " … ". A row that only continues cells of the row
// beside it (a cell's wrapped line) joins those cells; see the definition for what shows it.
std::string orderedText(std::span<const Line> lines);

// Whether at least 6 wide lines lie wholly on each side of one of the split positions 0.30,
// 0.35, …, 0.70, among at least 12 wide lines.
bool isTwoColumn(std::span<const Line> lines);
// The split positions that qualify there, ascending; none for a page of one column.
std::vector<double> columnSplits(std::span<const Line> lines);
// Lines at most this wide (a fraction of the page's width) do not count for columns.
inline constexpr double kWideLineWidth = 0.25;

// The lines of one row, left to right: a tab where the gap exceeds the previous line's height,
// else a space. White space at the ends of joined lines is dropped.
std::string joinRow(std::span<const Line> row);

// A two-column page (see isTwoColumn) in column order: the lines of the left column, then those
// of the right, each top first; a line across both or in the gutter between them (a heading, a
// footer, a centred page number) closes both columns above it. The columns' edges come from the
// wide lines on either side of the first qualifying split: a left line may reach past that split
// but not into the right column. Other pages keep the order given.
std::vector<Line> inColumnOrder(std::vector<Line> lines);

// A row whose run of four or more leaders (dots, middle dots, underscores, possibly spaced)
// leads only to a value (a page number, an amount, a roman numeral) with that run as " … ".
// Leaders that lead to words, or to nothing (a form's blank), stay.
std::string withoutLeaders(std::string_view row);

}
