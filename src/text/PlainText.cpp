#include "text/PlainText.h"

#include "base/Text.h"

namespace nearkit {

namespace {

// Two blank lines: the most a document's layout says with empty paragraphs.
constexpr int kMaxLineFeeds = 3;

}

void PlainText::append(std::string_view text)
{
    if (text.empty())
        return;
    flushTab();
    if (m_pendingSpace) {
        emit(" ");
        m_pendingSpace = false;
    }
    emit(text);
}

void PlainText::append(char32_t codePoint)
{
    std::string utf8;
    appendUtf8(utf8, codePoint);
    append(utf8);
}

void PlainText::paragraphEnd(bool insideCell)
{
    if (insideCell)   // an empty paragraph at the start of a cell adds nothing
        m_pendingSpace = !m_pendingTab && m_last != 0 && m_last != '\t' && m_last != '\n';
    else
        append("\n");
}

void PlainText::note(std::string_view mark, const NotedText& body)
{
    append(noteMark(mark));
    deliver(mark, trimmed(TableGrid::oneLine(body.text), Blank::SpacesAndNewlines));
    for (const Note& inner : body.notes)
        deliver(inner.mark, inner.text);
}

void PlainText::deliver(std::string_view mark, std::string_view text)
{
    if (m_tables.empty()) {
        m_sink->note(mark, text);
        return;
    }
    OpenTable& table = m_tables.back();
    table.notes.push_back(HeldNote { table.cellOpen ? table.grid.cellCount() : kCaption, std::string(mark), std::string(text) });
}

void PlainText::cellStart()
{
    ++m_cellDepth;
    if (m_tables.empty() || m_tables.back().cellOpen)
        return;
    OpenTable& table = m_tables.back();
    table.cellOpen = true;
    table.cell.clear();
    table.outerLast = m_last;
    table.outerLineFeeds = m_lineFeeds;
    m_last = 0;
    m_lineFeeds = 0;
    m_pendingSpace = false;
}

void PlainText::cellEnd(const CellPlace& place)
{
    m_pendingSpace = false;
    if (m_cellDepth > 0)
        --m_cellDepth;
    if (!m_tables.empty()) {
        OpenTable& table = m_tables.back();
        table.grid.add(table.cell, place);
        table.cell.clear();
        if (table.cellOpen) {
            table.cellOpen = false;
            m_last = table.outerLast;
            m_lineFeeds = table.outerLineFeeds;
        }
        return;
    }
    flushTab();
    m_pendingTab = true;
}

void PlainText::rowEnd()
{
    m_pendingSpace = false;
    if (!m_tables.empty()) {
        m_tables.back().grid.endRow();
        return;
    }
    m_pendingTab = false;   // the last cell's tab would end the line
    emit("\n");
}

// A table stands on lines of its own: text before it in the same paragraph ends its line, and
// the text after it begins a new one.
void PlainText::tableStart()
{
    flushTab();
    m_pendingSpace = false;
    if (m_last != 0 && m_last != '\n')
        emit("\n");
    m_tables.emplace_back();
}

void PlainText::tableEnd()
{
    if (m_tables.empty())
        return;
    if (m_tables.back().cellOpen)
        cellEnd();
    OpenTable table = std::move(m_tables.back());
    m_tables.pop_back();
    m_pendingSpace = false;
    if (!table.before.empty() && table.before.back() != '\n')
        table.before += '\n';
    emit(table.before);
    auto held = table.notes.begin();
    for (; held != table.notes.end() && held->cell == kCaption; ++held)
        deliver(held->mark, held->text);
    // Each row's notes after it; cells come in reading order, so the notes of one row are together.
    std::vector<std::string> rows = table.grid.rows();
    for (size_t row = 0; row < rows.size(); ++row) {
        emit(rows[row]);
        for (; held != table.notes.end() && held->cell != kCaption && table.grid.rowOf(held->cell) <= row; ++held)
            deliver(held->mark, held->text);
    }
    for (; held != table.notes.end(); ++held)
        deliver(held->mark, held->text);
}

void PlainText::finish()
{
    while (!m_tables.empty())
        tableEnd();
    flushTab();
}

void PlainText::flushTab()
{
    if (m_pendingTab) {
        m_pendingTab = false;
        emit("\t");
    }
}

void PlainText::write(std::string_view text)
{
    if (m_tables.empty())
        m_sink->append(text);
    else if (m_tables.back().cellOpen)
        m_tables.back().cell.append(text);
    else
        m_tables.back().before.append(text);
}

void PlainText::emit(std::string_view text)
{
    if (text.empty())
        return;
    size_t start = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\n') {
            m_lineFeeds = 0;
            continue;
        }
        if (++m_lineFeeds > kMaxLineFeeds) {
            write(text.substr(start, at - start));
            start = at + 1;
        }
    }
    write(text.substr(start));
    m_last = text.back();
}

}
