#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

namespace nearkit {

// HWP 3.x files (1996–2002): no compound file, but a signature, a document information block, a
// summary and an information block, then (deflated, when the document information says so) font
// names, styles and the body's paragraph list.
bool isHwp3(std::string_view fileBytes);

// The text of the body's paragraphs, in order: paragraphs as line feeds, tabs as tabs, the cells
// of tables and text boxes as paragraphs of their own (the format keeps no row of a cell that this
// reader could rely on). Headers, footers, notes, hidden comments and captions are left out.
// Hangul is decoded from Johab by arithmetic and symbols and Hanja through their KS X 1001 codes;
// codes of HWP's own (user-defined characters and the like) have no Unicode equivalent and are
// dropped. Fails with an error of kind PasswordProtected for a locked document and a plain error
// for a damaged one; nesting deeper than a few levels counts as damage.
Result<std::string> readHwp3(std::string_view fileBytes);

}
