#pragma once

#include "base/Result.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nearkit {

// The body text of a Word .docx file from its `word/document.xml` part: paragraphs, tabs, line
// breaks and tables; headers, footers, footnotes and comments (other parts), deleted text and
// field codes are left out (a field's result is kept). Consumes the buffer; fails when the XML is
// not well-formed or has no body.
// `chunkText` gives the text of the imported part (w:altChunk) that a relationship id names,
// which is laid out as paragraphs at the chunk's place; without it chunks add nothing.
using ChunkText = std::function<std::optional<std::string>(std::string_view relationshipId)>;
Result<std::string> docxBodyText(std::string documentXml, const ChunkText& chunkText = {});

}
