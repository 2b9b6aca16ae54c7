#include "documents/HancomCharacters.h"

#include "base/Text.h"

#include <algorithm>
#include <array>

namespace nearkit {

namespace {

struct Mapping {
    char32_t from;
    char32_t to;
};

// Symbol fonts are addressed at U+F000 plus the font's own byte, as Windows does for every
// symbol font; the documents carry the font's byte that way. The equivalents are those of the
// fonts' published character charts: Wingdings for the bullets, boxes and circled numbers
// Hancom's symbol picker inserts, the Symbol font for its bullet and arrows (where the two fonts
// share a byte, the one Korean forms use is taken). Sorted by `from`.
constexpr std::array kMappings {
    Mapping { 0xF06C, U'\u25CF' },   // Wingdings 0x6C: black circle
    Mapping { 0xF06D, U'\u274D' },   // Wingdings 0x6D: shadowed white circle
    Mapping { 0xF06E, U'\u25A0' },   // Wingdings 0x6E: black square
    Mapping { 0xF06F, U'\u25A1' },   // Wingdings 0x6F: white square
    Mapping { 0xF071, U'\u2751' },   // Wingdings 0x71: lower right shadowed white square
    Mapping { 0xF075, U'\u25C6' },   // Wingdings 0x75: black diamond
    Mapping { 0xF076, U'\u2756' },   // Wingdings 0x76: black diamond minus white X
    Mapping { 0xF080, U'\u24EA' },   // Wingdings 0x80: circled digit zero
    Mapping { 0xF081, U'\u2460' },   // Wingdings 0x81–0x8A: circled digits one to ten
    Mapping { 0xF082, U'\u2461' },
    Mapping { 0xF083, U'\u2462' },
    Mapping { 0xF084, U'\u2463' },
    Mapping { 0xF085, U'\u2464' },
    Mapping { 0xF086, U'\u2465' },
    Mapping { 0xF087, U'\u2466' },
    Mapping { 0xF088, U'\u2467' },
    Mapping { 0xF089, U'\u2468' },
    Mapping { 0xF08A, U'\u2469' },
    Mapping { 0xF08C, U'\u2776' },   // Wingdings 0x8C–0x95: negative circled digits one to ten
    Mapping { 0xF08D, U'\u2777' },
    Mapping { 0xF08E, U'\u2778' },
    Mapping { 0xF08F, U'\u2779' },
    Mapping { 0xF090, U'\u277A' },
    Mapping { 0xF091, U'\u277B' },
    Mapping { 0xF092, U'\u277C' },
    Mapping { 0xF093, U'\u277D' },
    Mapping { 0xF094, U'\u277E' },
    Mapping { 0xF095, U'\u277F' },
    Mapping { 0xF09F, U'\u2022' },   // Wingdings 0x9F: bullet
    Mapping { 0xF0A7, U'\u25AA' },   // Wingdings 0xA7: black small square
    Mapping { 0xF0A8, U'\u25FB' },   // Wingdings 0xA8: white medium square
    Mapping { 0xF0AC, U'\u2190' },   // Symbol 0xAC–0xAF: leftwards, upwards, rightwards, downwards arrow
    Mapping { 0xF0AD, U'\u2191' },
    Mapping { 0xF0AE, U'\u2192' },
    Mapping { 0xF0AF, U'\u2193' },
    Mapping { 0xF0B7, U'\u2022' },   // Symbol 0xB7: bullet
    Mapping { 0xF0D8, U'\u27A2' },   // Wingdings 0xD8: three-d top-lighted rightwards arrowhead
    Mapping { 0xF0FC, U'\u2713' },   // Wingdings 0xFC: check mark
    Mapping { 0xF0FE, U'\u2611' },   // Wingdings 0xFE: ballot box with check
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
    auto found = std::lower_bound(kMappings.begin(), kMappings.end(), c, [](const Mapping& m, char32_t value) { return m.from < value; });
    if (found != kMappings.end() && found->from == c)
        return found->to;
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
