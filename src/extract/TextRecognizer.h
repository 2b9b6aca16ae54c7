#pragma once

#include "base/GreyImage.h"
#include "base/Result.h"

#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace nearkit::TextExtractor {

// One recognised text line. The box is in normalised image coordinates: the image spans 0 to 1
// on both axes, x grows to the right and y grows upward (origin at the lower left).
struct Line {
    std::string text;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midY() const { return y + height / 2; }

    friend bool operator==(const Line&, const Line&) = default;
};

// Whether one image is read by one engine, or cut into bands between its text lines that the
// OCR pool's engines read at once (an image alone, with no other pages to keep them busy).
enum class Spread { OneEngine, Bands };

// Recognises the text of one image in reading order, on engines borrowed from the process's
// shelf. Light text on a dark ground is inverted first, region by region; a page whose first
// reading is poor is checked for a quarter or half turn and read again upright, its lines'
// boxes then being those of the turned image. Blocks until done; an empty string when the
// image holds no text. A stop request ends it early with Error::cancellation().
nearkit::Result<std::string> recognizeText(const GreyImage& image, std::stop_token stop = {}, Spread spread = Spread::OneEngine);

// Puts lines given in the recognizer's order into reading order: rows top to bottom, each row
// joined by joinRow; a two-column page keeps the recognizer's order, one line per line.
std::string orderedText(std::span<const Line> lines);

// Whether at least 6 wide lines lie wholly on each side of one of the split positions 0.30,
// 0.35, …, 0.70, among at least 12 wide lines.
bool isTwoColumn(std::span<const Line> lines);
// The split positions that qualify there, ascending; none for a page of one column.
std::vector<double> columnSplits(std::span<const Line> lines);
// Lines at most this wide (a fraction of the image's width) do not count for columns.
inline constexpr double kWideLineWidth = 0.25;

// The lines of one row, left to right: a tab where the gap exceeds the previous line's height,
// else a space.
std::string joinRow(std::span<const Line> row);

}
