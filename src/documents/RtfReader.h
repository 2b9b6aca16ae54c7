#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

namespace nearkit {

// The text of an RTF document: groups and control words are interpreted, destinations without
// body text (font and colour tables, style sheets, pictures, headers, footers, footnotes, field
// instructions, anything marked \*) are skipped, `\'hh` bytes are decoded in the code page of the
// current font (its \fcharset or \cpg) or of the document (\ansicpg), and `\uN` in Unicode with
// \ucN replacement bytes dropped. Fails when the input does not start as RTF. Unbalanced
// braces are tolerated, as word processors do; groups nested more than 1000 deep fail as too deep.
Result<std::string> rtfText(std::string_view rtf);

}
