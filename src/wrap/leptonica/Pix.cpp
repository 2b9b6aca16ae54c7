#include "wrap/leptonica/Pix.h"

#include <mutex>

namespace nearkit::leptonica {

void silenceOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

// Leptonica keeps 8-bit pixels in 32-bit words in host order: they are copied through its macros.
OwnedPix pixOf(const GreyImage& image)
{
    OwnedPix pix(pixCreate(image.width, image.height, 8));
    if (!pix)
        return pix;
    l_uint32* rows = pixGetData(pix.get());
    l_int32 wordsPerLine = pixGetWpl(pix.get());
    for (int y = 0; y < image.height; ++y) {
        l_uint32* line = rows + static_cast<size_t>(y) * static_cast<size_t>(wordsPerLine);
        const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.stride);
        for (int x = 0; x < image.width; ++x)
            SET_DATA_BYTE(line, x, in[x]);
    }
    return pix;
}

GreyImage greyImageOf(PIX* pix)
{
    GreyImage image;
    image.width = pixGetWidth(pix);
    image.height = pixGetHeight(pix);
    image.stride = image.width;
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    l_uint32* rows = pixGetData(pix);
    l_int32 wordsPerLine = pixGetWpl(pix);
    for (int y = 0; y < image.height; ++y) {
        l_uint32* line = rows + static_cast<size_t>(y) * static_cast<size_t>(wordsPerLine);
        uint8_t* out = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        for (int x = 0; x < image.width; ++x)
            out[x] = static_cast<uint8_t>(GET_DATA_BYTE(line, x));
    }
    return image;
}

}
