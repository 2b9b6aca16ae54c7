#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit {

// How far a cell reaches: the columns and rows it spans, and how many times it is repeated side
// by side (OpenDocument writes runs of equal cells once). A cell whose place the format states
// (HWP, HWPX) carries it; the others go to the next free place of the row.
struct CellPlace {
    uint32_t columns = 1;
    uint32_t rows = 1;
    uint32_t repeat = 1;
    std::optional<uint32_t> row;
    std::optional<uint32_t> column;
};

// One table laid out on its grid, whatever the format: a merged cell's text in its first
// (top-left) position and an empty cell in every position it covers, so that each row has as
// many tab-separated cells as the table has columns and a value stays under its header. Pure:
// the readers feed cells with their spans in reading order.
class TableGrid {
public:
    // The most columns and rows a table spreads over; hostile spans stop here.
    static constexpr uint32_t kMaxColumns = 1024;
    static constexpr uint32_t kMaxRows = 1 << 20;

    // Places a cell's text (tabs and line breaks in it become spaces, so that its row stays one line).
    void add(std::string_view text, const CellPlace& place = {});
    // The row being filled ends; the next cell goes to the following row.
    void endRow();
    bool empty() const { return m_cells.empty(); }
    // The rows, each ended by a line feed; none for a table without cells.
    std::string text() const;
    // The same rows one by one.
    std::vector<std::string> rows() const;
    // How many cells were placed so far, and the row (an index into rows()) of one of them.
    size_t cellCount() const { return m_cells.size(); }
    size_t rowOf(size_t cell) const;

    // A cell's text as it stands in its row: tabs and line breaks become single spaces.
    static std::string oneLine(std::string_view text);

private:
    struct Cell {
        uint32_t row;
        uint32_t column;
        std::string text;
    };
    struct Span {   // positions a merged cell covers below its own row
        uint32_t firstColumn;
        uint32_t endColumn;
        uint32_t lastRow;
    };

    bool covered(uint32_t row, uint32_t column) const;

    std::vector<Cell> m_cells;
    std::vector<Span> m_spans;
    uint32_t m_row = 0;
    uint32_t m_nextColumn = 0;   // of m_row
    uint32_t m_columns = 0;
    uint32_t m_firstRow = kMaxRows;   // the least row of a cell
};

}
