#pragma once

#include "base/Result.h"
#include "extract/TextSink.h"

#include <string>
#include <string_view>

namespace nearkit {

// The main text of a Word 97–2003 .doc file, read through its piece table: 8-bit and UTF-16
// pieces, paragraphs and breaks as line feeds, cells separated by tabs and rows by line feeds,
// field codes dropped and field results kept; headers, footers, footnotes and comments, which
// follow the main text, are left out. Fails for anything that is not such a file, an encrypted
// one, or one whose tables point outside its streams.
Status<> readDoc(std::string fileBytes, TextSink& sink);

// The name of the table stream ("0Table" or "1Table") that the WordDocument stream's header
// names; fails when the header is no Word 97–2003 header or the document is encrypted.
Result<std::string> docTableStreamName(std::string_view wordDocument);

// The main text from the two streams.
Result<std::string> docText(std::string_view wordDocument, std::string_view table);
Status<> docText(std::string_view wordDocument, std::string_view table, TextSink& sink);

}
