#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// columns, empty cells kept only between others (everything trailing is dropped), and rows whose
// cells are all empty left out. Tabs and line breaks inside a cell become spaces, so that a row stays
// one line. Cells must come row by row, left to right, as every format stores them; positions
// beyond the largest sheet count as its last row or column.
class SheetText {
public:
    // Stops taking cells once the text passes `maxBytes`: the answer cannot use more.
    explicit SheetText(size_t maxBytes) : m_maxBytes(maxBytes) { }

    void cell(CellReference at, std::string_view text);
    bool full() const { return m_text.size() >= m_maxBytes; }
    // The text, each row ended by a line feed.
    std::string take();

private:
    std::string m_text;
    size_t m_maxBytes;
    bool m_started = false;
    uint32_t m_row = 0;
    uint32_t m_nextColumn = 0;
};

}
