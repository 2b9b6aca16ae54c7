#pragma once

#include <cstdint>
#include <vector>

namespace nearkit {

// An 8-bit grey bitmap, rows top to bottom, `stride` bytes per row: what page rendering and
// image decoding hand to text recognition.
struct GreyImage {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> pixels;   // stride × height bytes
};

}
