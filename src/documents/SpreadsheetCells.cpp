#include "documents/SpreadsheetCells.h"

#include "base/Text.h"
#include "documents/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace nearkit {

namespace {

constexpr uint32_t kMaxColumns = 16384;
constexpr uint32_t kMaxRows = 1048576;

// Days from 1970-01-01 to a civil date and back (the proleptic Gregorian calendar).
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    year = static_cast<int64_t>(yearOfEra) + era * 400;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    if (month <= 2)
        ++year;
}

// 1899-12-31 and 1904-01-01 as days since 1970-01-01.
constexpr int64_t kDay0Of1900 = -25568;
constexpr int64_t kDay0Of1904 = -24107;

}

std::string validUtf8Text(std::string_view bytes)
{
    return isValidUtf8(bytes) ? std::string(bytes) : repairedUtf8(bytes);
}

std::string sheetNameLine(std::string_view name, bool hidden)
{
    return "Sheet: " + validUtf8Text(name) + (hidden ? " (hidden)\n" : "\n");
}

std::optional<CellReference> parseCellReference(std::string_view reference)
{
    size_t at = 0;
    if (at < reference.size() && reference[at] == '$')
        ++at;
    uint64_t column = 0;
    size_t letters = 0;
    for (; at < reference.size(); ++at, ++letters) {
        char c = reference[at];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if (c < 'A' || c > 'Z')
            break;
        column = column * 26 + static_cast<uint64_t>(c - 'A' + 1);
        if (column > kMaxColumns)
            return std::nullopt;
    }
    if (letters == 0)
        return std::nullopt;
    if (at < reference.size() && reference[at] == '$')
        ++at;
    uint64_t row = 0;
    size_t digits = 0;
    for (; at < reference.size(); ++at, ++digits) {
        char c = reference[at];
        if (c < '0' || c > '9')
            return std::nullopt;
        row = row * 10 + static_cast<uint64_t>(c - '0');
        if (row > kMaxRows)
            return std::nullopt;
    }
    if (digits == 0 || row == 0)
        return std::nullopt;
    return CellReference { static_cast<uint32_t>(row - 1), static_cast<uint32_t>(column - 1) };
}

std::optional<CellRange> parseCellRange(std::string_view range)
{
    size_t colon = range.find(':');
    auto first = parseCellReference(range.substr(0, colon));
    auto last = colon == std::string_view::npos ? first : parseCellReference(range.substr(colon + 1));
    if (!first || !last)
        return std::nullopt;
    return CellRange { { std::min(first->row, last->row), std::min(first->column, last->column) },
        { std::max(first->row, last->row), std::max(first->column, last->column) } };
}

MergedCells::MergedCells(std::vector<CellRange> ranges) : m_ranges(std::move(ranges))
{
    std::stable_sort(m_ranges.begin(), m_ranges.end(), [](const CellRange& a, const CellRange& b) { return a.first.row < b.first.row; });
}

MergedCells::Place MergedCells::at(CellReference cell)
{
    if (cell.row < m_row)
        return {};
    m_row = cell.row;
    for (; m_next < m_ranges.size() && m_ranges[m_next].first.row <= cell.row; ++m_next) {
        if (m_ranges[m_next].last.row >= cell.row)
            m_crossing.emplace(m_ranges[m_next].first.column, m_ranges[m_next]);
    }
    // Ranges do not overlap, so the one that starts nearest to the left is the only candidate.
    auto after = m_crossing.upper_bound(cell.column);
    while (after != m_crossing.begin()) {
        auto nearest = std::prev(after);
        const CellRange& range = nearest->second;
        if (range.last.row < cell.row) {
            m_crossing.erase(nearest);
            continue;
        }
        if (range.last.column < cell.column)
            return {};
        if (range.first.row == cell.row && range.first.column == cell.column)
            return { false, range.last.column - range.first.column + 1 };
        return { true, 1 };
    }
    return {};
}

bool isDateFormat(int builtinId)
{
    return (builtinId >= 14 && builtinId <= 22) || (builtinId >= 27 && builtinId <= 36) || (builtinId >= 45 && builtinId <= 47)
        || (builtinId >= 50 && builtinId <= 58);
}

bool isDateFormatCode(std::string_view formatCode)
{
    // Only the first section counts: the one for positive numbers.
    bool quoted = false;
    for (size_t at = 0; at < formatCode.size(); ++at) {
        char c = formatCode[at];
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        switch (c) {
        case '"': quoted = true; break;
        case '\\':
        case '_':
        case '*': ++at; break;   // the next character is literal or padding
        case ';': return false;
        case '[': {
            // [h], [mm] and [ss] are elapsed times; [Red], [$-412] and [>100] are not.
            size_t end = formatCode.find(']', at);
            if (end == std::string_view::npos)
                return false;
            std::string_view inside = formatCode.substr(at + 1, end - at - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos)
                return true;
            at = end;
            break;
        }
        case 'G':
        case 'g':   // "General" holds letters of no date
            if (formatCode.substr(at).size() >= 7 && (formatCode.substr(at, 7) == "General" || formatCode.substr(at, 7) == "general"))
                at += 6;
            break;
        case 'd':
        case 'D':
        case 'm':
        case 'M':
        case 'y':
        case 'Y':
        case 'h':
        case 'H':
        case 's':
        case 'S': return true;
        default: break;
        }
    }
    return false;
}

std::optional<std::string> isoDateFromSerial(std::string_view serial, bool from1904)
{
    double value = 0;
    auto parsed = std::from_chars(serial.data(), serial.data() + serial.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != serial.data() + serial.size() || !std::isfinite(value) || value < 0
        || value >= 2958466)   // past 9999-12-31
        return std::nullopt;
    int64_t wholeDays = static_cast<int64_t>(std::floor(value));
    int64_t seconds = std::llround((value - static_cast<double>(wholeDays)) * 86400.0);
    if (seconds == 86400) {
        ++wholeDays;
        seconds = 0;
    }
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    if (wholeDays == 0 && !from1904)
        return std::string(time);

    int64_t days;
    if (from1904)
        days = kDay0Of1904 + wholeDays;
    else
        days = kDay0Of1900 + wholeDays - (wholeDays >= 60 ? 1 : 0);   // Excel counts a 29 February 1900
    int64_t year;
    unsigned month, day;
    if (!from1904 && wholeDays == 60) {
        year = 1900;
        month = 2;
        day = 29;
    } else {
        civilFromDays(days, year, month, day);
    }
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", int(year), month, day);
    if (seconds == 0)
        return std::string(date);
    return std::string(date) + "T" + time;
}

std::string shownNumber(std::string_view stored, std::string_view formatCode, bool from1904)
{
    if (formatCode.empty())
        return std::string(stored);
    if (isDateFormatCode(formatCode) && !NumberFormat::isElapsedTime(formatCode))
        return isoDateFromSerial(stored, from1904).value_or(std::string(stored));
    double value = 0;
    auto parsed = std::from_chars(stored.data(), stored.data() + stored.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != stored.data() + stored.size())
        return std::string(stored);
    return NumberFormat::formatted(value, formatCode).value_or(std::string(stored));
}

void SheetText::cell(CellReference at, std::string_view text, uint32_t columns)
{
    if (text.empty() || full())
        return;
    at.row = std::min(at.row, kMaxRows - 1);
    at.column = std::min(at.column, kMaxColumns - 1);
    if (!m_started) {
        m_started = true;
        m_row = at.row;
        m_text.append(at.column, '\t');
    } else if (at.row > m_row) {
        // Rows without a value are left out: they carry nothing, and far apart rows cost nothing.
        m_text += '\n';
        m_row = at.row;
        if (full())
            return;
        m_text.append(std::min<size_t>(at.column, m_maxBytes - m_text.size()), '\t');
        if (full())
            return;
    } else {
        // Cells out of order still get a tab of their own.
        m_text.append(at.column >= m_nextColumn ? at.column - m_nextColumn + 1 : 1, '\t');
    }
    for (char c : text)
        m_text += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    m_nextColumn = at.column + 1;
    m_columns = static_cast<uint32_t>(std::max<uint64_t>(m_columns, std::min<uint64_t>(uint64_t(at.column) + std::max(columns, 1u), kMaxColumns)));
}

std::string SheetText::take()
{
    if (!m_started)
        return std::move(m_text);
    m_text += '\n';
    m_started = false;
    // Rows are filled to the sheet's width only now that it is known; the filling counts against
    // the budget too, so rows past it are dropped.
    std::string text;
    text.reserve(m_text.size());
    std::string_view rows = m_text;
    while (!rows.empty() && text.size() < m_maxBytes) {
        std::string_view row = rows.substr(0, rows.find('\n'));
        rows.remove_prefix(row.size() + 1);
        text.append(row);
        size_t cells = static_cast<size_t>(std::count(row.begin(), row.end(), '\t')) + 1;
        if (cells < m_columns)
            text.append(m_columns - cells, '\t');
        text += '\n';
    }
    m_text.clear();
    return text;
}

}
