#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

namespace nearkit {

// The text a browser shows for an HTML document: white space collapsed (kept in pre), blocks and
// <br> as line feeds, the cells of a table row separated by tabs and each row on a line of its own;
// the head, scripts, styles and templates left out. Fails when the markup nests too deeply to parse.
Result<std::string> htmlText(std::string_view html);

}
