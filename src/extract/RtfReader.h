#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

namespace nearkit {

// The text of an RTF document: groups and control words are interpreted, destinations without
// body text (font and colour tables, style sheets, pictures, headers, footers, footnotes, field
// instructions, anything marked \*) are skipped, `\'hh` bytes are decoded in the code page of the
// current font (its \fcharset or \cpg) or of the document (\ansicpg), and `\uN` in Unicode with
// \ucN replacement bytes dropped. Fails only when the input does not start as RTF; unbalanced
// braces and any nesting depth are tolerated, as word processors do.
Result<std::string> rtfText(std::string_view rtf);

}
