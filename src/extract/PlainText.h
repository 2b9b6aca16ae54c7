#pragma once

#include "extract/TextSink.h"

#include <string_view>

namespace nearkit {

// Lays a document's text out the way every document reader does, into a sink: paragraphs and
// line breaks as line feeds, tabs as tabs, the cells of a table row separated by tabs and each row
// on a line of its own. Paragraphs inside one cell are joined by a space, so that a row stays one
// line. Runs of more than two blank lines become two: empty paragraphs carry nothing worth
// sending, and a file of millions of them must not become an answer of line feeds.
class PlainText {
public:
    explicit PlainText(TextSink& sink) : m_sink(sink) { }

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

    // Writes what is still held back (the tab after a last cell). Call once, at the end.
    void finish();
    // True once the sink keeps nothing more: a reader may stop.
    bool isFull() const { return m_sink.isFull(); }

private:
    void emit(std::string_view text);
    void flushTab();

    TextSink& m_sink;
    char m_last = 0;              // the last byte written; 0 before any
    int m_lineFeeds = 0;          // consecutive line feeds just written
    int m_cellDepth = 0;
    bool m_pendingTab = false;    // a cell ended: a tab, unless the row ends first
    bool m_pendingSpace = false;  // a paragraph ended inside a cell: a space, if more text follows there
};

}
