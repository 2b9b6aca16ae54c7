#include "text/TableGrid.h"

#include <algorithm>
#include <map>

namespace nearkit {

std::string TableGrid::oneLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        bool space = c == '\t' || c == '\n' || c == '\r';
        if (space && (line.empty() || line.back() == ' '))
            continue;
        line += space ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

bool TableGrid::covered(uint32_t row, uint32_t column) const
{
    return std::any_of(m_spans.begin(), m_spans.end(),
        [&](const Span& span) { return row <= span.lastRow && column >= span.firstColumn && column < span.endColumn; });
}

void TableGrid::add(std::string_view text, const CellPlace& place)
{
    uint32_t row = std::min(place.row.value_or(m_row), kMaxRows - 1);
    uint32_t column = 0;
    if (place.column) {
        column = std::min(*place.column, kMaxColumns - 1);
    } else {
        column = row == m_row ? m_nextColumn : 0;
        while (column < kMaxColumns - 1 && covered(row, column))
            ++column;
    }
    uint32_t repeat = std::clamp<uint32_t>(place.repeat, 1, kMaxColumns - column);
    uint32_t columns = std::clamp<uint32_t>(place.columns, 1, kMaxColumns - column);
    uint32_t rows = std::clamp<uint32_t>(place.rows, 1, kMaxRows - row);
    std::string line = oneLine(text);
    for (uint32_t copy = 0; copy < repeat && column < kMaxColumns; ++copy) {
        m_cells.push_back({ row, column, line });
        m_firstRow = std::min(m_firstRow, row);
        if (rows > 1)
            m_spans.push_back({ column, column + columns, row + rows - 1 });
        column = std::min(column + columns, kMaxColumns);
    }
    m_columns = std::max(m_columns, column);
    m_row = row;
    m_nextColumn = column;
}

void TableGrid::endRow()
{
    m_row = std::min(m_row + 1, kMaxRows - 1);
    m_nextColumn = 0;
    std::erase_if(m_spans, [&](const Span& span) { return span.lastRow < m_row; });
}

std::string TableGrid::text() const
{
    std::string out;
    for (const std::string& row : rows())
        out += row;
    return out;
}

std::vector<std::string> TableGrid::rows() const
{
    if (m_cells.empty())
        return {};
    // Cells come in reading order, except where a format states places out of it.
    std::map<std::pair<uint32_t, uint32_t>, const std::string*> byPlace;
    uint32_t rows = 0;
    for (const Cell& cell : m_cells) {
        byPlace.try_emplace({ cell.row, cell.column }, &cell.text);
        rows = std::max(rows, cell.row + 1);
    }
    uint32_t firstRow = byPlace.begin()->first.first;
    std::vector<std::string> out;
    auto next = byPlace.begin();
    for (uint32_t row = firstRow; row < rows; ++row) {
        std::string& line = out.emplace_back();
        for (uint32_t column = 0; column < m_columns; ++column) {
            if (column > 0)
                line += '\t';
            if (next != byPlace.end() && next->first == std::make_pair(row, column))
                line += *(next++)->second;
        }
        line += '\n';
        while (next != byPlace.end() && next->first.first == row)
            ++next;   // a place beyond the width cannot be: kept for safety
    }
    return out;
}

size_t TableGrid::rowOf(size_t cell) const
{
    if (cell >= m_cells.size())
        return SIZE_MAX;
    return m_cells[cell].row - m_firstRow;
}

}
