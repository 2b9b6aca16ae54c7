#include "wrap/leptonica/ImageDecoder.h"

#include <leptonica/allheaders.h>
#include <memory>
#include <mutex>

namespace nearkit::leptonica {

namespace {

struct PixDestroy {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using OwnedPix = std::unique_ptr<PIX, PixDestroy>;

void silenceOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

}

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

    GreyImage image;
    image.width = width;
    image.height = height;
    image.stride = width;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Leptonica keeps 8-bit pixels in 32-bit words in host order: read them through its macro.
    l_uint32* rows = pixGetData(grey.get());
    l_int32 wordsPerLine = pixGetWpl(grey.get());
    for (l_int32 y = 0; y < height; ++y) {
        l_uint32* line = rows + static_cast<size_t>(y) * static_cast<size_t>(wordsPerLine);
        uint8_t* out = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (l_int32 x = 0; x < width; ++x)
            out[x] = static_cast<uint8_t>(GET_DATA_BYTE(line, x));
    }
    return image;
}

}
