#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit {

// The pure parts of reading spreadsheets: cell references, number formats and dates, and the
// layout of a sheet's cells as text.
//
// Spreadsheets as text: every sheet in workbook order, introduced by one line "Sheet: <name>"
// ("Sheet: <name> (hidden)" for a hidden one), then its rows (see SheetText).

// The line that introduces a sheet; a name that is no valid UTF-8 is repaired.
std::string sheetNameLine(std::string_view name, bool hidden);

// Attribute values reach the text as the file wrote them: they are checked here.
std::string validUtf8Text(std::string_view bytes);

struct CellReference {
    uint32_t row;      // 0-based
    uint32_t column;   // 0-based
};

// "B3" → row 2, column 1; "$B$3" too. Nothing for text that is no reference or lies beyond the
// largest sheet (16384 columns, 1048576 rows).
std::optional<CellReference> parseCellReference(std::string_view reference);

// A rectangle of cells, its corners inclusive.
struct CellRange {
    CellReference first;   // top-left
    CellReference last;    // bottom-right
};

// "B2:D4", or "B2" for a single cell; corners given the other way round are put in order.
// Nothing when either corner is no reference.
std::optional<CellRange> parseCellRange(std::string_view range);

// Where a sheet's merged ranges lie, asked cell by cell as a reader goes through the rows in
// order (as every format stores them); each question costs a lookup among the ranges crossing
// that row. A row asked after a later one is taken as unmerged: going back would cost a walk over
// every range each time, and the rows of such a file are out of order anyway.
class MergedCells {
public:
    explicit MergedCells(std::vector<CellRange> ranges = {});

    struct Place {
        bool covered = false;   // inside a range but not its top-left cell: shows empty
        uint32_t columns = 1;   // how many columns a top-left cell spans
    };
    Place at(CellReference cell);

private:
    std::vector<CellRange> m_ranges;   // by first row
    size_t m_next = 0;                 // the first range not yet reached by the walk
    uint32_t m_row = 0;
    std::multimap<uint32_t, CellRange> m_crossing;   // by first column; ranges that ended are dropped when met
};

// Whether a number format of Excel shows a date or a time: a built-in one by its id (including
// the ids Korean and other East Asian versions use for dates), or a format code holding date or
// time letters outside quoted text, escapes and bracketed colours and conditions.
bool isDateFormat(int builtinId);
bool isDateFormatCode(std::string_view formatCode);

// A date serial number as ISO 8601: "2024-01-31" for whole days, "2024-01-31T12:30:00" with a
// time, "12:30:00" for a time alone (a serial below 1). Counts from 1900 the way Excel does
// (with its 29 February 1900) or from 1904. Nothing when the text is no number or out of range.
std::optional<std::string> isoDateFromSerial(std::string_view serial, bool from1904);

// A number cell as the sheet shows it under its number format code (empty when the cell's format
// is not known): ISO 8601 under a date or time-of-day format (see isoDateFromSerial), otherwise
// as NumberFormat::formatted lays it out, and the stored text where that reads neither the code
// nor the value.
std::string shownNumber(std::string_view stored, std::string_view formatCode, bool from1904);

// Lays out one sheet's cells as text: each row one line, cells separated by tabs at their
// columns, and rows whose cells are all empty left out. Every row is as wide as the sheet's
// widest, counting the columns a merged cell spans, so that each row has as many cells and a value
// stays under its header; empty rows and columns past the last value are dropped. Tabs and line breaks inside a cell become spaces, so that a row stays
// one line. Cells must come row by row, left to right, as every format stores them; positions
// beyond the largest sheet count as its last row or column.
class SheetText {
public:
    // Stops taking cells once the text passes `maxBytes`: the answer cannot use more.
    explicit SheetText(size_t maxBytes) : m_maxBytes(maxBytes) { }

    // A cell that spans `columns` widens the sheet to its last column.
    void cell(CellReference at, std::string_view text, uint32_t columns = 1);
    bool full() const { return m_text.size() >= m_maxBytes; }
    // The text, each row ended by a line feed.
    std::string take();

private:
    std::string m_text;
    size_t m_maxBytes;
    bool m_started = false;
    uint32_t m_row = 0;
    uint32_t m_nextColumn = 0;
    uint32_t m_columns = 0;   // the widest row's cells
};

}
