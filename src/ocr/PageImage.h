#pragma once

#include "base/GreyImage.h"
#include "wrap/tesseract/Engine.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nearkit::TextExtractor {

// Pure operations on a grey bitmap before recognition. The recognizer reads dark text on a
// light ground, upright; these make other images look so, and cut a page into bands that
// engines can read side by side.

// The grey level that best splits the image into two classes (Otsu's method): pixels at or
// below it count as ink on a light ground. 0 for an image of one grey level.
int inkThreshold(const GreyImage& image);

// Inverts the parts of the image where light text lies on a dark ground (signs, slides,
// dark-mode screenshots, a dark panel on a light page), so that all text reads dark on light.
// Decided per region of tiles, each about a thirtieth of the image's shorter side: a region
// must be dark across at least three tiles each way (heavy strokes of dark text never are), and
// its minority pixels must be lighter than its ground (dark text on a dark grey panel stays).
// Nothing when no region needs it (the image is then used as it is); costs one pass over the
// image when nothing is dark.
std::optional<GreyImage> withTextDarkOnLight(const GreyImage& image, int threshold);

// The image turned clockwise by `quarterTurns` quarter turns (0 to 3).
GreyImage turnedClockwise(const GreyImage& image, int quarterTurns);

// At most `count` bands covering every row of the image, cut only across rows without ink
// (between text lines), with about as much ink in each. Fewer when the page has too few gaps
// for three lines a band; one band for an image without gaps.
std::vector<tesseract::RowBand> inkBands(const GreyImage& image, int threshold, int count);

}
