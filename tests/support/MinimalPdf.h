#pragma once

#include <string>
#include <vector>

namespace nearkit::test {

// A small valid PDF with one page per text, each text drawn in Helvetica as one line (ASCII,
// without parentheses or backslashes).
std::string minimalPdf(const std::vector<std::string>& pageTexts);

}
