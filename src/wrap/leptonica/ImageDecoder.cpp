#include "wrap/leptonica/ImageDecoder.h"

#include "wrap/leptonica/Pix.h"

namespace nearkit::leptonica {

Result<GreyImage> decodeImage(std::string_view bytes, uint64_t maxPixels)
{
    silenceOnce();
    auto data = reinterpret_cast<const l_uint8*>(bytes.data());
    l_int32 format = 0, width = 0, height = 0, bitsPerSample = 0, samplesPerPixel = 0, colormapped = 0;
    if (bytes.empty() || pixReadHeaderMem(data, bytes.size(), &format, &width, &height, &bitsPerSample, &samplesPerPixel, &colormapped) != 0)
        return fail(Error { "image: unknown format or damaged header" });
    if (width <= 0 || height <= 0 || static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > maxPixels)
        return fail(Error { "image: too many pixels" });

    OwnedPix pix(pixReadMem(data, bytes.size()));
    if (!pix)
        return fail(Error { "image: cannot decode" });
    if (pixGetWidth(pix.get()) != width || pixGetHeight(pix.get()) != height)
        return fail(Error { "image: size differs from its header" });
    if (pixGetDepth(pix.get()) == 32 && pixGetSpp(pix.get()) == 4) {
        OwnedPix flattened(pixAlphaBlendUniform(pix.get(), 0xffffff00));
        if (!flattened)
            return fail(Error { "image: cannot flatten transparency" });
        pix = std::move(flattened);
    }
    OwnedPix grey(pixConvertTo8(pix.get(), 0));
    if (!grey)
        return fail(Error { "image: cannot convert to grey" });

    return greyImageOf(grey.get());
}

}
