#pragma once

#include "base/GreyImage.h"

#include <string>

namespace nearkit::test {

// The page size an HTML fixture is laid out on, in points; zero keeps MuPDF's A4.
struct PageSize {
    int width = 0;
    int height = 0;
};

// A page fixture as a scanner would deliver it: the first page of `fixture` (an HTML file or a
// `mutool create` page description under tests/data) made into a PDF and rendered at 144 dots
// per inch, twice its size in points, to 8-bit grey, turned clockwise by `degrees` (any angle).
// Throws when MuPDF's tools fail.
GreyImage renderedPage(const std::string& fixture, int degrees = 0, PageSize size = {});

// The same written to `image`: grey for a .pgm file, colour for anything else (.png).
void renderImageFile(const std::string& fixture, const std::string& image, int degrees = 0, PageSize size = {});

// Reads a binary (P5) 8-bit PGM file; throws on anything else.
GreyImage readPgm(const std::string& path);

}
