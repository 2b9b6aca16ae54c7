#pragma once

// Inside the Leptonica wrapper only: ownership of its images and the copies between them and ours.

#include "base/GreyImage.h"

#include <leptonica/allheaders.h>
#include <memory>

namespace nearkit::leptonica {

struct PixDestroy {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using OwnedPix = std::unique_ptr<PIX, PixDestroy>;

// Leptonica reports its complaints on standard error, which belongs to the server's peer.
void silenceOnce();

// An 8-bit copy of the image, or nothing when Leptonica cannot allocate it.
OwnedPix pixOf(const GreyImage& image);

// A copy of an 8-bit image.
GreyImage greyImageOf(PIX* pix);

}
