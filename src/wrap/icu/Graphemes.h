#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace nearkit::icu {

// User-perceived characters (extended grapheme clusters) of valid UTF-8 text: a letter with
// combining marks, a conjoining jamo sequence or an emoji sequence counts once.
int64_t graphemeCount(std::string_view utf8);

// Calls `visit` with each cluster's byte range in order; stops when it returns false.
void forEachGrapheme(std::string_view utf8, const std::function<bool(std::string_view cluster)>& visit);

// Byte length of the first `count` clusters (all of the text when it has fewer).
size_t prefixOfGraphemes(std::string_view utf8, int64_t count);

// Whether a code point takes part in no rule that joins characters into one cluster: between two
// such code points there is always a boundary, unless they are CR and LF. Letters, digits,
// punctuation and symbols of the Basic Multilingual Plane, Hangul syllables and CJK ideographs
// do; combining marks, conjoining jamo, joiners, prepended marks and everything beyond the plane
// do not. Lets a decoder vouch for its text, so that counting it needs no break iterator.
bool standsAlone(char32_t c);

// The same as a bit a code point of the plane (8 KB), for loops that test every code point of a
// text: taken once, it answers inline.
class LoneCodePoints {
public:
    static const LoneCodePoints& shared();
    bool contains(char32_t c) const { return c <= 0xFFFF && (m_bits[c >> 6] >> (c & 63) & 1) != 0; }

private:
    LoneCodePoints();
    std::array<uint64_t, 0x10000 / 64> m_bits {};
};

// Walks valid UTF-8 in which every code point stands alone, where a cluster begins at each code
// point but an LF after a CR: from `scan` (bytes and clusters walked so far, kept by the caller
// while the text grows) up to where cluster `count` + 1 begins, or to the end.
struct ClusterScan {
    size_t bytes = 0;
    int64_t clusters = 0;
};
void scanLoneClusters(std::string_view utf8, ClusterScan& scan, int64_t count);

}
