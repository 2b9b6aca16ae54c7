#pragma once

#include "base/Result.h"
#include "text/NotedText.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nearkit {

// The body text of a Word .docx file from its `word/document.xml` part: paragraphs, tabs, line
// breaks and tables; headers, footers and comments (other parts), deleted text and field codes
// are left out (a field's result is kept). Consumes the buffer; fails when the XML is
// not well-formed or has no body.
// `chunkText` gives the text of the imported part (w:altChunk) that a relationship id names,
// which is laid out as paragraphs at the chunk's place; without it chunks add nothing.
using ChunkText = std::function<std::optional<std::string>(std::string_view relationshipId)>;
Result<std::string> docxBodyText(std::string documentXml, const ChunkText& chunkText = {});

// The texts of the footnotes or endnotes of a .docx (the parts word/footnotes.xml and
// word/endnotes.xml name), by their ids; the separators Word keeps among them are left out. A
// part that is missing or broken gives what was read of it.
using DocxNoteTexts = std::map<std::string, NotedText, std::less<>>;
DocxNoteTexts docxNoteTexts(std::string notesXml);

struct DocxNotes {
    DocxNoteTexts footnotes;
    DocxNoteTexts endnotes;
};

// The body text with its notes: each reference is marked where it stands, as Word numbers it
// (footnotes 1, 2, 3…, endnotes i, ii, iii…, or the custom mark that follows a reference), and
// the note's text is kept as a note of that mark; a reference to a note the parts lack marks an
// empty note. docxBodyText is this text with the notes at its end.
Result<NotedText> docxText(std::string documentXml, const ChunkText& chunkText, const DocxNotes& notes);

}
