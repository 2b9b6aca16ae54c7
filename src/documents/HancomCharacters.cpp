#include "documents/HancomCharacters.h"

#include "base/Text.h"

#include <algorithm>
#include <array>

namespace nearkit {

namespace {

// A run of symbols whose equivalents follow each other as they do: `first`..`last` become
// `to`, `to` + 1, and so on.
struct Mapping {
    char32_t first;
    char32_t last;
    char32_t to;
};

// Symbol fonts are addressed at U+F000 plus the font's own byte, as Windows does for every
// symbol font; the documents carry the font's byte that way. The equivalents are those of the
// fonts' published character charts: Wingdings for the bullets, boxes and circled numbers
// Hancom's symbol picker inserts, the Symbol font for its bullet and arrows (where the two fonts
// share a byte, the one Korean forms use is taken). Sorted, without overlaps.
constexpr std::array kMappings {
    Mapping { 0xF06C, 0xF06C, U'\u25CF' },   // Wingdings 0x6C: black circle
    Mapping { 0xF06D, 0xF06D, U'\u274D' },   // Wingdings 0x6D: shadowed white circle
    Mapping { 0xF06E, 0xF06E, U'\u25A0' },   // Wingdings 0x6E: black square
    Mapping { 0xF06F, 0xF06F, U'\u25A1' },   // Wingdings 0x6F: white square
    Mapping { 0xF071, 0xF071, U'\u2751' },   // Wingdings 0x71: lower right shadowed white square
    Mapping { 0xF075, 0xF075, U'\u25C6' },   // Wingdings 0x75: black diamond
    Mapping { 0xF076, 0xF076, U'\u2756' },   // Wingdings 0x76: black diamond minus white X
    Mapping { 0xF080, 0xF080, U'\u24EA' },   // Wingdings 0x80: circled digit zero
    Mapping { 0xF081, 0xF08A, U'\u2460' },   // Wingdings 0x81–0x8A: circled digits one to ten
    Mapping { 0xF08C, 0xF095, U'\u2776' },   // Wingdings 0x8C–0x95: negative circled digits one to ten
    Mapping { 0xF09F, 0xF09F, U'\u2022' },   // Wingdings 0x9F: bullet
    Mapping { 0xF0A7, 0xF0A7, U'\u25AA' },   // Wingdings 0xA7: black small square
    Mapping { 0xF0A8, 0xF0A8, U'\u25FB' },   // Wingdings 0xA8: white medium square
    Mapping { 0xF0AC, 0xF0AC, U'\u2190' },   // Symbol 0xAC: leftwards arrow
    Mapping { 0xF0AD, 0xF0AD, U'\u2191' },   // Symbol 0xAD: upwards arrow
    Mapping { 0xF0AE, 0xF0AE, U'\u2192' },   // Symbol 0xAE: rightwards arrow
    Mapping { 0xF0AF, 0xF0AF, U'\u2193' },   // Symbol 0xAF: downwards arrow
    Mapping { 0xF0B7, 0xF0B7, U'\u2022' },   // Symbol 0xB7: bullet
    Mapping { 0xF0D8, 0xF0D8, U'\u27A2' },   // Wingdings 0xD8: three-d top-lighted rightwards arrowhead
    Mapping { 0xF0FC, 0xF0FC, U'\u2713' },   // Wingdings 0xFC: check mark
    Mapping { 0xF0FE, 0xF0FE, U'\u2611' },   // Wingdings 0xFE: ballot box with check
};

bool isPrivateUse(char32_t c)
{
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

}

std::optional<char32_t> hancomCharacter(char32_t c)
{
    if (!isPrivateUse(c))
        return c;
    auto found = std::lower_bound(kMappings.begin(), kMappings.end(), c, [](const Mapping& m, char32_t value) { return m.last < value; });
    if (found != kMappings.end() && found->first <= c)
        return found->to + (c - found->first);
    return std::nullopt;
}

std::string hancomText(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = nextCodePoint(utf8, at);
        if (auto shown = hancomCharacter(c))
            appendUtf8(out, *shown);
    }
    return out;
}

}
