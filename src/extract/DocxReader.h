#pragma once

#include "base/Result.h"

#include <string>

namespace nearkit {

// The body text of a Word .docx file from its `word/document.xml` part: paragraphs, tabs, line
// breaks and tables; headers, footers, footnotes and comments (other parts), deleted text and
// field codes are left out (a field's result is kept). Consumes the buffer; fails when the XML is
// not well-formed or has no body.
Result<std::string> docxBodyText(std::string documentXml);

}
