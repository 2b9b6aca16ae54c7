#pragma once

#include "ocr/TextRecognizer.h"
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

}
