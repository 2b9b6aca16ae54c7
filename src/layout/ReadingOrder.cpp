#include "layout/ReadingOrder.h"

#include "base/Text.h"
#include "wrap/icu/Bidi.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace nearkit::TextExtractor {

namespace {

constexpr size_t kMinimumWideLines = 12;
constexpr size_t kLinesPerSide = 6;
constexpr double kRowOverlap = 0.5;
// A cell's wrapped line lies at most this many line heights from the line it continues.
constexpr double kWrapGap = 0.5;
// Rows continuing more cells than this are taken as rows of their own: wrapped lines are few,
// and the matching costs the product of both rows' lengths.
constexpr size_t kMaxWrappedCells = 16;
constexpr size_t kMinimumLeaders = 4;

// A line of a row with the positions, in the source's order, of the first and last line it
// holds: a cell that took in its wrapped line holds two.
struct Cell {
    Line line;
    size_t first = 0;
    size_t last = 0;
};
using Row = std::vector<Cell>;   // left to right

bool isTabGap(const Line& previous, const Line& next)
{
    return next.minX() - previous.maxX() > previous.height;
}

bool isTable(const Row& row)
{
    for (size_t i = 1; i < row.size(); ++i) {
        if (isTabGap(row[i - 1].line, row[i].line))
            return true;
    }
    return false;
}

std::string_view withoutEndSpace(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string_view withoutStartSpace(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

enum class Reading { LeftToRight, RightToLeft };

// joinRow over lines already in left-to-right order, read in the given direction: a row of
// right-to-left text (a Hebrew or Arabic table row) starts at its right end.
template<typename Lines, typename LineOf>
std::string joinSorted(const Lines& lines, LineOf lineOf, Reading reading = Reading::LeftToRight)
{
    if (lines.size() == 1)
        return lineOf(lines.front()).text;
    std::string text;
    bool backwards = reading == Reading::RightToLeft;
    for (size_t n = 0; n < lines.size(); ++n) {
        size_t i = backwards ? lines.size() - 1 - n : n;
        std::string_view piece = lineOf(lines[i]).text;
        if (n > 0) {
            const Line& previous = lineOf(lines[backwards ? i + 1 : i - 1]);
            const Line& line = lineOf(lines[i]);
            double gap = backwards ? previous.minX() - line.maxX() : line.minX() - previous.maxX();
            text.resize(withoutEndSpace(text).size());
            text += gap > previous.height ? '\t' : ' ';
            piece = withoutStartSpace(piece);
        }
        text += piece;
    }
    return text;
}

Reading readingOf(const Row& row)
{
    if (row.size() < 2 || std::none_of(row.begin(), row.end(), [](const Cell& cell) { return icu::hasRightToLeft(cell.line.text); }))
        return Reading::LeftToRight;
    std::string letters;
    for (const Cell& cell : row)
        letters += cell.line.text;
    return icu::isMostlyRightToLeft(letters) ? Reading::RightToLeft : Reading::LeftToRight;
}

Line merged(const Line& top, const Line& bottom)
{
    Line line = top;
    line.text = std::string(withoutEndSpace(top.text)) + ' ' + std::string(withoutStartSpace(bottom.text));
    line.x = std::min(top.minX(), bottom.minX());
    line.y = std::min(top.minY(), bottom.minY());
    line.width = std::max(top.maxX(), bottom.maxX()) - line.x;
    line.height = std::max(top.maxY(), bottom.maxY()) - line.y;
    return line;
}

// A cell's wrapped line, as the boxes and the source show it: of two neighbouring rows, the one
// with fewer lines holds only lines that each continue a different cell of a table row beside
// it, that is, each lies within that cell's column, overlapping it, at most kWrapGap line
// heights above or below it, and comes right after it in the source (or right before it, when
// the values stand beside the cell's last line). Rows of a table that merely follow each other
// fail the last test: the next row's first cell follows the previous row's last cell, not the
// cell above it. Joins the two rows into `upper` and says so.
bool joinedWrappedCells(Row& upper, Row& lower)
{
    bool lowerContinues = lower.size() < upper.size();
    Row& full = lowerContinues ? upper : lower;
    Row& part = lowerContinues ? lower : upper;
    if (part.size() >= full.size() || part.size() > kMaxWrappedCells || !isTable(full))
        return false;
    std::vector<size_t> matches;
    std::vector<bool> used(full.size(), false);
    for (const Cell& piece : part) {
        std::optional<size_t> match;
        for (size_t j = 0; j < full.size() && !match; ++j) {
            const Cell& cell = full[j];
            const Cell& top = lowerContinues ? cell : piece;
            const Cell& bottom = lowerContinues ? piece : cell;
            bool fits = !used[j] && bottom.first == top.last + 1
                && top.line.minY() - bottom.line.maxY() <= kWrapGap * std::min(top.line.height, bottom.line.height)
                && piece.line.maxX() > cell.line.minX() && piece.line.minX() < cell.line.maxX()
                && (j == 0 || piece.line.minX() >= full[j - 1].line.maxX()) && (j + 1 == full.size() || piece.line.maxX() <= full[j + 1].line.minX());
            if (fits)
                match = j;
        }
        if (!match)
            return false;
        used[*match] = true;
        matches.push_back(*match);
    }
    for (size_t i = 0; i < part.size(); ++i) {
        Cell& cell = full[matches[i]];
        const Cell& piece = part[i];
        cell.line = lowerContinues ? merged(cell.line, piece.line) : merged(piece.line, cell.line);
        cell.first = std::min(cell.first, piece.first);
        cell.last = std::max(cell.last, piece.last);
    }
    if (!lowerContinues)
        upper = std::move(lower);
    return true;
}

// Rows top first, by the rules of orderedText; each row left to right.
std::vector<Row> rowsOf(std::span<const Line> lines)
{
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t { 0 });
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lines[a].midY() > lines[b].midY(); });

    std::vector<Row> rows;
    auto closeRow = [&](size_t begin, size_t end) {
        Row row;
        for (size_t i = begin; i < end; ++i)
            row.push_back(Cell { lines[order[i]], order[i], order[i] });
        std::stable_sort(row.begin(), row.end(), [](const Cell& a, const Cell& b) { return a.line.minX() < b.line.minX(); });
        if (!rows.empty() && joinedWrappedCells(rows.back(), row))
            return;
        rows.push_back(std::move(row));
    };
    // Each line is compared with the first line of the newest row only, so a slowly drifting
    // sequence of lines cannot chain into one row.
    size_t rowStart = 0;
    for (size_t i = 1; i < order.size(); ++i) {
        const Line& first = lines[order[rowStart]];
        const Line& line = lines[order[i]];
        double overlap = std::min(first.maxY(), line.maxY()) - std::max(first.minY(), line.minY());
        if (overlap < kRowOverlap * std::min(first.height, line.height)) {
            closeRow(rowStart, i);
            rowStart = i;
        }
    }
    closeRow(rowStart, order.size());
    return rows;
}

// Whether `line` lies on the row that `first` starts (by the overlap rowsOf asks for) and in the
// same column: no column split lies between the two.
bool sharesRowInColumn(const Line& first, const Line& line, const std::vector<double>& splits)
{
    double overlap = std::min(first.maxY(), line.maxY()) - std::max(first.minY(), line.minY());
    if (overlap < kRowOverlap * std::min(first.height, line.height))
        return false;
    double gapStart = std::min(first.maxX(), line.maxX());
    double gapEnd = std::max(first.minX(), line.minX());
    return std::none_of(splits.begin(), splits.end(), [&](double split) { return gapStart <= split && split <= gapEnd; });
}

bool shareBlock(const Row& a, const Row& b)
{
    std::vector<int> blocks;
    blocks.reserve(a.size());
    for (const Cell& cell : a)
        blocks.push_back(cell.line.block);
    std::sort(blocks.begin(), blocks.end());
    return std::any_of(b.begin(), b.end(), [&](const Cell& cell) { return std::binary_search(blocks.begin(), blocks.end(), cell.line.block); });
}

// Leaders and values.

// Whether a leader character starts at `offset`; if so, advances past it.
bool takeLeader(std::string_view text, size_t& offset)
{
    size_t at = offset;
    char32_t c = nextCodePoint(text, at);
    // . · _ and the one-dot leader, ‥ and … count as what they show.
    if (c == '.' || c == '_' || c == U'\u00B7' || c == U'\u2024' || c == U'\u2025' || c == U'\u2026' || c == U'\u30FB') {
        offset = at;
        return true;
    }
    return false;
}

int leaderWeight(std::string_view leader)
{
    if (leader == "\u2025")
        return 2;
    if (leader == "\u2026")
        return 3;
    return 1;
}

bool isRomanNumeral(std::string_view token)
{
    if (token.empty() || token.size() > 8)
        return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return std::string_view("ivxlcdmIVXLCDM").find(c) != std::string_view::npos; });
}

// A page number or an amount: digits with the separators, signs, brackets, percent and
// currency signs amounts carry, or a short currency word (USD, 원).
bool isValueToken(std::string_view token, bool& hasDigit)
{
    size_t offset = 0;
    size_t letters = 0;
    if (token.find("..") != std::string_view::npos)
        return false;   // more leaders, not a value
    while (offset < token.size()) {
        char32_t c = nextCodePoint(token, offset);
        if (c >= '0' && c <= '9')
            hasDigit = true;
        else if (std::u32string_view(U",.'/:-+()%$\u00A3\u00A5\u20A9\u20AC\uFFE6\u2212").find(c) != std::u32string_view::npos)
            continue;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xAC00 && c <= 0xD7A3) || c == U'\u5186' || c == U'\u5143')
            ++letters;
        else
            return false;
    }
    return letters <= 3;
}

bool isValue(std::string_view rest)
{
    rest = withoutEndSpace(rest);
    if (rest.empty() || rest.size() > 48)
        return false;
    bool hasDigit = false;
    size_t tokens = 0;
    for (size_t start = 0; start < rest.size();) {
        size_t end = rest.find_first_of(" \t", start);
        if (end == std::string_view::npos)
            end = rest.size();
        std::string_view token = rest.substr(start, end - start);
        if (!token.empty()) {
            ++tokens;
            if (tokens == 1 && end == rest.size() && isRomanNumeral(token))
                return true;
            if (!isValueToken(token, hasDigit))
                return false;
        }
        start = end + 1;
    }
    return hasDigit && tokens <= 4;
}

}

std::string orderedText(std::span<const Line> lines)
{
    if (lines.empty())
        return {};
    if (lines.size() == 1)
        return withoutLeaders(lines.front().text);

    std::string text;
    std::vector<double> splits = columnSplits(lines);
    if (!splits.empty()) {
        // Pieces of one row within a column (a run-in heading's label drawn after the rest of its
        // line) are read left to right; pieces on either side of the gutter stay apart.
        std::vector<Row> rows;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (rows.empty() || !sharesRowInColumn(rows.back().front().line, lines[i], splits))
                rows.emplace_back();
            rows.back().push_back(Cell { lines[i], i, i });
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i > 0)
                text += shareBlock(rows[i - 1], rows[i]) ? "\n" : "\n\n";
            std::stable_sort(rows[i].begin(), rows[i].end(), [](const Cell& a, const Cell& b) { return a.line.minX() < b.line.minX(); });
            text += withoutLeaders(joinSorted(
                rows[i], [](const Cell& cell) -> const Line& { return cell.line; }, readingOf(rows[i])));
        }
        return text;
    }

    std::vector<Row> rows = rowsOf(lines);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            // Rows of one table stay together even when the source made a block of each.
            bool sameParagraph = shareBlock(rows[i - 1], rows[i]) || (isTable(rows[i - 1]) && isTable(rows[i]));
            text += sameParagraph ? "\n" : "\n\n";
        }
        text += withoutLeaders(joinSorted(
            rows[i], [](const Cell& cell) -> const Line& { return cell.line; }, readingOf(rows[i])));
    }
    return text;
}

bool isTwoColumn(std::span<const Line> lines)
{
    return !columnSplits(lines).empty();
}

std::vector<double> columnSplits(std::span<const Line> lines)
{
    std::vector<double> splits;
    std::vector<const Line*> wide;
    for (const Line& line : lines) {
        if (line.width > kWideLineWidth)
            wide.push_back(&line);
    }
    if (wide.size() < kMinimumWideLines)
        return splits;
    // One rounding per position, not repeated addition, so that 0.70 itself is reached.
    for (int k = 0; k <= 8; ++k) {
        double split = std::fma(k, 0.05, 0.30);
        size_t left = std::count_if(wide.begin(), wide.end(), [&](const Line* line) { return line->maxX() <= split; });
        size_t right = std::count_if(wide.begin(), wide.end(), [&](const Line* line) { return line->minX() >= split; });
        if (left >= kLinesPerSide && right >= kLinesPerSide)
            splits.push_back(split);
    }
    return splits;
}

std::string joinRow(std::span<const Line> row)
{
    std::vector<const Line*> sorted;
    sorted.reserve(row.size());
    for (const Line& line : row)
        sorted.push_back(&line);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Line* a, const Line* b) { return a->minX() < b->minX(); });
    if (sorted.empty())
        return {};
    return joinSorted(sorted, [](const Line* line) -> const Line& { return *line; });
}

std::vector<Line> inColumnOrder(std::vector<Line> lines)
{
    std::vector<double> splits = columnSplits(lines);
    if (splits.empty())
        return lines;
    // The columns' edges, from the wide lines that decided the split: where the right column
    // starts and where the left one ends.
    double rightStart = 1;
    double leftEnd = 0;
    for (const Line& line : lines) {
        if (line.width <= kWideLineWidth)
            continue;
        if (line.maxX() <= splits.front())
            leftEnd = std::max(leftEnd, line.maxX());
        else if (line.minX() >= splits.front())
            rightStart = std::min(rightStart, line.minX());
    }
    // Top first: a text layer's order is the order of drawing, which may put a heading or a
    // footer anywhere.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.midY() > b.midY(); });
    std::vector<Line> ordered, left, right;
    ordered.reserve(lines.size());
    auto closeColumns = [&] {
        std::move(left.begin(), left.end(), std::back_inserter(ordered));
        std::move(right.begin(), right.end(), std::back_inserter(ordered));
        left.clear();
        right.clear();
    };
    // A line in the gutter between the columns (a centred page number) belongs to neither.
    for (Line& line : lines) {
        if (line.maxX() <= rightStart && line.minX() < leftEnd) {
            left.push_back(std::move(line));
        } else if (line.minX() >= leftEnd && line.maxX() > rightStart) {
            right.push_back(std::move(line));
        } else {
            closeColumns();
            ordered.push_back(std::move(line));
        }
    }
    closeColumns();
    return ordered;
}

namespace {

// Whether the row may hold a run of leaders at all: every run starts with two leaders, or a
// leader, a space and a leader. Most rows have neither, and this is all they cost.
bool mayHoldLeaders(std::string_view row)
{
    for (std::string_view start : { "..", ". .", "__", "_ _", "\u00B7", "\u2024", "\u2025", "\u2026", "\u30FB" }) {
        if (row.find(start) != std::string_view::npos)
            return true;
    }
    return false;
}

}

std::string withoutLeaders(std::string_view row)
{
    if (!mayHoldLeaders(row) || !isValidUtf8(row))
        return std::string(row);
    // Finds each run of leaders (single spaces between them allowed) and keeps the last one
    // whose remainder is a value: earlier runs have later leaders in their remainder.
    size_t offset = 0;
    while (offset < row.size()) {
        size_t start = offset;
        if (!takeLeader(row, offset)) {
            nextCodePoint(row, offset);
            continue;
        }
        int weight = leaderWeight(row.substr(start, offset - start));
        size_t end = offset;
        for (;;) {
            size_t next = end;
            if (next < row.size() && row[next] == ' ' && next + 1 < row.size())
                ++next;
            size_t before = next;
            if (!takeLeader(row, next))
                break;
            weight += leaderWeight(row.substr(before, next - before));
            end = next;
        }
        offset = end;
        if (weight < static_cast<int>(kMinimumLeaders))
            continue;
        std::string_view label = withoutEndSpace(row.substr(0, start));
        std::string_view rest = withoutStartSpace(row.substr(end));
        if (label.empty() || !isValue(rest))
            continue;
        return std::string(label) + " \u2026 " + std::string(withoutEndSpace(rest));
    }
    return std::string(row);
}

}
