#pragma once

#include <string>
#include <string_view>

namespace nearkit {

// Collects a document's text the way every document reader lays it out: paragraphs and line
// breaks as line feeds, tabs as tabs, the cells of a table row separated by tabs and each row on
// a line of its own. Paragraphs inside one cell are joined by a space, so that a row stays one line.
class PlainText {
public:
    void append(std::string_view text);
    void append(char32_t codePoint);
    void tab() { append("\t"); }
    void lineBreak() { append("\n"); }
    void paragraphEnd() { paragraphEnd(m_cellDepth > 0); }
    void paragraphEnd(bool insideCell);

    // Readers that see where cells begin (XML formats) call cellStart; the others call only cellEnd.
    void cellStart() { ++m_cellDepth; }
    void cellEnd();
    void rowEnd();

    const std::string& text() const { return m_text; }
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
    int m_cellDepth = 0;
    bool m_pendingSpace = false;   // a paragraph ended inside a cell: a space, if more text follows there
};

}
