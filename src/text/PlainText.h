#pragma once

#include "text/NotedText.h"
#include "text/TableGrid.h"
#include "text/TextSink.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit {

// Lays a document's text out the way every document reader does, into a sink: paragraphs and
// line breaks as line feeds, tabs as tabs, the cells of a table row separated by tabs and each row
// on a line of its own. Paragraphs inside one cell are joined by a space, so that a row stays one
// line. Runs of more than two blank lines become two: empty paragraphs carry nothing worth
// sending, and a file of millions of them must not become an answer of line feeds.
// Readers that see where a table begins and ends (tableStart, tableEnd) have it laid out on its
// grid (TableGrid): merged cells keep every later value in its column, a table begins and ends
// its own lines, and a table inside a cell becomes that cell's text.
// A note's mark stays where it stands, in a cell too; its text goes to the sink after the mark's
// line (after the row, in a table), so that a table's grid stays whole.
class PlainText {
public:
    // Into a sink of the caller's, or into a string of its own that take() gives.
    explicit PlainText(TextSink& sink) : m_sink(&sink) { }
    PlainText() : m_owned(std::make_unique<NoteKeeper>()), m_sink(m_owned.get()) { }

    void append(std::string_view text);
    void append(char32_t codePoint);
    void tab() { append("\t"); }
    void lineBreak() { append("\n"); }
    void paragraphEnd() { paragraphEnd(m_cellDepth > 0); }
    void paragraphEnd(bool insideCell);
    // A footnote or endnote at this place: its mark is written here, `body` (the note's own text,
    // its lines joined) becomes the note, and notes in it follow it as notes of their own.
    void note(std::string_view mark, const NotedText& body);

    // Readers that see where cells begin (XML formats) call cellStart; the others call only cellEnd.
    void cellStart();
    void cellEnd(const CellPlace& place = {});
    void rowEnd();
    void tableStart();
    void tableEnd();

    // Writes what is still held back (the tab after a last cell). Call once, at the end.
    void finish();
    // True once the sink keeps nothing more: a reader may stop.
    bool isFull() const { return m_sink->isFull(); }

    // The text so far and all of it, when the text has no sink of the caller's: with its notes
    // where their marks stand, or as one page, the notes at its end.
    const std::string& text() const { return m_owned->noted().text; }
    NotedText takeNoted()
    {
        finish();
        return m_owned->take();
    }
    std::string take() { return withNotesAtEnd(takeNoted()); }

private:
    void emit(std::string_view text);
    void flushTab();
    void write(std::string_view text);
    void deliver(std::string_view mark, std::string_view text);

    // A note met inside a table, held until the table is written: it follows the row of its cell.
    struct HeldNote {
        size_t cell;   // the grid's cell it stands in; kCaption before the cells
        std::string mark;
        std::string text;
    };
    static constexpr size_t kCaption = SIZE_MAX;

    // A table being read: its cells are held until it ends, when its width is known.
    struct OpenTable {
        TableGrid grid;
        std::string before;   // text met outside its cells (a caption)
        std::string cell;     // the open cell's text
        bool cellOpen = false;
        char outerLast = 0;   // the state of the text around the open cell
        int outerLineFeeds = 0;
        std::vector<HeldNote> notes;
    };
    std::vector<OpenTable> m_tables;   // open tables, innermost last

    std::unique_ptr<NoteKeeper> m_owned;   // moves with the object and keeps its address, so m_sink stays right
    TextSink* m_sink;
    char m_last = 0;       // the last byte written; 0 before any
    int m_lineFeeds = 0;   // consecutive line feeds just written
    int m_cellDepth = 0;
    bool m_pendingTab = false;     // a cell ended: a tab, unless the row ends first
    bool m_pendingSpace = false;   // a paragraph ended inside a cell: a space, if more text follows there
};

}
