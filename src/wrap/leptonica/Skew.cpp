#include "wrap/leptonica/Skew.h"

#include "wrap/leptonica/Pix.h"

#include <numbers>

namespace nearkit::leptonica {

Result<Skew> findSkew(const GreyImage& image, int threshold)
{
    silenceOnce();
    OwnedPix grey = pixOf(image);
    if (!grey)
        return fail(Error { "image: cannot allocate" });
    OwnedPix ink(pixThresholdToBinary(grey.get(), threshold + 1));   // below the given value is ink
    if (!ink)
        return fail(Error { "image: cannot binarise" });
    l_float32 angle = 0, confidence = 0;
    if (pixFindSkew(ink.get(), &angle, &confidence) != 0)
        return Skew {};
    return Skew { angle, confidence };
}

Result<GreyImage> rotated(const GreyImage& image, double degrees)
{
    silenceOnce();
    OwnedPix grey = pixOf(image);
    if (!grey)
        return fail(Error { "image: cannot allocate" });
    OwnedPix turned(pixRotate(
        grey.get(), static_cast<l_float32>(degrees * std::numbers::pi / 180), L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, image.width, image.height));
    if (!turned || pixGetDepth(turned.get()) != 8)
        return fail(Error { "image: cannot rotate" });
    return greyImageOf(turned.get());
}

}
