#pragma once

#include "extract/TextRecognizer.h"
#include "wrap/tesseract/Engine.h"

#include <span>
#include <vector>

namespace nearkit::TextExtractor {

// Turns the recognizer's text lines into the lines the reading-order rules expect, one per run
// of words: a text line is cut where the gap between two words is greater than twice the
// line's height (both as fractions of the image's size, as joinRow compares them), so that
// table cells, a label and its value, or the two halves of a row across two columns become
// lines of their own, and joinRow puts its tab there. Gaps between one and two heights stay
// inside the line: full-width punctuation and loosely justified words make them in prose.
// Boxes become normalised, origin lower left.
std::vector<Line> observedLines(std::span<const tesseract::TextLine> found, int imageWidth, int imageHeight);

// The recognizer's order for a two-column page (see isTwoColumn): the lines of the left column,
// then those of the right, each in the order given; a line across both (a heading, a footer)
// closes both columns above it. The columns' edges come from the wide lines on either side of
// the first qualifying split: a left line may reach past that split but not into the right
// column. Other pages keep the order given.
std::vector<Line> inColumnOrder(std::vector<Line> lines);

}
