#pragma once

#include <cstdint>
#include <string_view>

namespace nearkit {

// Fields of the binary formats read here (old Office files, HWP), which are little-endian. The
// caller has checked that the bytes reach that far.
inline uint16_t u16(std::string_view bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

inline uint32_t u32(std::string_view bytes, size_t at)
{
    return static_cast<uint32_t>(u16(bytes, at)) | (static_cast<uint32_t>(u16(bytes, at + 2)) << 16);
}

// Calls `each` with every code point of UTF-16LE text; an unpaired surrogate becomes U+FFFD and an
// odd last byte is left out.
template<typename Each>
void forEachUtf16LE(std::string_view bytes, Each&& each)
{
    for (size_t at = 0; at + 2 <= bytes.size(); at += 2) {
        char32_t unit = u16(bytes, at);
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 4 <= bytes.size()) {
            char32_t low = u16(bytes, at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                each(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        each(unit >= 0xD800 && unit <= 0xDFFF ? U'\uFFFD' : unit);
    }
}

}
