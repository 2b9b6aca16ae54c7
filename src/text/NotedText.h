#pragma once

#include "text/TextSink.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit {

// A footnote or endnote: its mark stands in the text, its own text follows the page of the mark.
struct Note {
    size_t at = 0;   // the byte offset in the text just after the mark
    std::string mark;
    std::string text;   // one line
};

// A document's text with its notes, as a reader gives it before it is laid out on pages.
struct NotedText {
    std::string text;
    std::vector<Note> notes;
};

// Writes notes after a page's text: a blank line, then each note on a line of its own.
void appendNoteLines(std::string& page, std::span<const Note> notes);

// The text as one page: its notes at its end.
std::string withNotesAtEnd(NotedText noted);

// Hands the text to `sink` as a reader did, each note right after its mark.
void replay(std::string_view text, std::span<const Note> notes, TextSink& sink);

// Keeps all text and its notes where their marks stand.
class NoteKeeper final : public TextSink {
public:
    void append(std::string_view utf8) override { m_noted.text.append(utf8); }
    void note(std::string_view mark, std::string_view text) override
    {
        m_noted.notes.push_back(Note { m_noted.text.size(), std::string(mark), std::string(text) });
    }
    void restart() override { m_noted = {}; }

    const NotedText& noted() const { return m_noted; }
    NotedText take() { return std::move(m_noted); }

private:
    NotedText m_noted;
};

}
