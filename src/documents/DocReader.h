#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

namespace nearkit {

// The main text of a Word 6.0, Word 95 or Word 97–2003 .doc file, read through its piece table
// (or, for a Word 6.0 or Word 95 file saved in full, its one run of text): 8-bit pieces in the
// file's code page (Word 97: windows-1252; Word 6.0 and Word 95: the code page of the document's
// language, or its Mac sibling) and UTF-16 pieces, paragraphs and breaks as line feeds, cells separated by tabs and rows by line feeds,
// field codes dropped and field results kept; headers, footers, footnotes and comments, which
// follow the main text, are left out. Fails for anything that is not such a file, an encrypted
// one, or one whose tables point outside its streams.
Result<std::string> readDoc(std::string fileBytes);

// The name of the stream that holds the piece table: "0Table" or "1Table" as the WordDocument
// stream's header names, or "WordDocument" itself for Word 6.0 and Word 95. Fails when the header
// is no such header (Word 2 and older included) or the document is encrypted.
Result<std::string> docTableStreamName(std::string_view wordDocument);

// The main text from the WordDocument stream and the stream that docTableStreamName names.
Result<std::string> docText(std::string_view wordDocument, std::string_view table);

}
