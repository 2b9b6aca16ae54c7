#pragma once

#include "base/Result.h"

#include <string>

namespace nearkit {

// The body text of a Word .docx file (`word/document.xml`): paragraphs, tabs, line breaks and
// tables; headers, footers, footnotes, comments, deleted text and field codes are left out
// (a field's result is kept). Fails when the file is no readable zip (an encrypted .docx is an
// OLE2 file), the part is missing or larger than the member cap, or its XML is not well-formed.
Result<std::string> readDocx(std::string fileBytes);

// The text of a `word/document.xml` part; consumes the buffer.
Result<std::string> docxBodyText(std::string documentXml);

}
