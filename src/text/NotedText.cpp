#include "text/NotedText.h"

#include <algorithm>

namespace nearkit {

void appendNoteLines(std::string& page, std::span<const Note> notes)
{
    if (notes.empty())
        return;
    if (!page.empty())
        page += page.back() == '\n' ? "\n" : "\n\n";
    for (const Note& note : notes) {
        page += noteLine(note.mark, note.text);
        page += '\n';
    }
}

std::string withNotesAtEnd(NotedText noted)
{
    appendNoteLines(noted.text, noted.notes);
    return std::move(noted.text);
}

void replay(std::string_view text, std::span<const Note> notes, TextSink& sink)
{
    size_t done = 0;
    for (const Note& note : notes) {
        size_t at = std::min(std::max(note.at, done), text.size());
        if (at > done)
            sink.append(text.substr(done, at - done));
        done = at;
        sink.note(note.mark, note.text);
    }
    if (done < text.size())
        sink.append(text.substr(done));
}

}
