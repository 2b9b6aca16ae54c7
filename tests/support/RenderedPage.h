#pragma once

#include "base/GreyImage.h"

#include <string>

namespace nearkit::test {

// A page fixture as a scanner would deliver it: the first page of `fixture` (an HTML file or a
// `mutool create` page description under tests/data) made into a PDF and rendered at 144 dots
// per inch, twice its size in points, to 8-bit grey. Throws when MuPDF's tools fail.
GreyImage renderedPage(const std::string& fixture);

// Reads a binary (P5) 8-bit PGM file; throws on anything else.
GreyImage readPgm(const std::string& path);

}
