#pragma once

#include "base/GreyImage.h"
#include "base/Result.h"

namespace nearkit::leptonica {

// How far a page's text lines lean: the turn, in degrees clockwise, that levels them, and how
// sure the search is (0 when it found no clear answer; about 3 and more is a clear one).
// Angles are searched up to 7 degrees either way.
struct Skew {
    double degrees = 0;
    double confidence = 0;
};

// Pixels at or below `threshold` are ink.
Result<Skew> findSkew(const GreyImage& image, int threshold);

// The image turned clockwise by `degrees` about its centre, same size, with white brought in
// at the corners.
Result<GreyImage> rotated(const GreyImage& image, double degrees);

}
