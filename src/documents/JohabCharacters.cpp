#include "documents/JohabCharacters.h"

#include <algorithm>
#include <iterator>

namespace nearkit {

namespace {

constexpr int kNone = -1;
constexpr int kFill = -2;

// Johab's five-bit field values, by position in Unicode's order of initials, medials and finals.
// Final 0 of Unicode is "no final", which Johab writes as the fill value 1.
constexpr int kInitials[32] = { kNone, kFill, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, kNone, kNone, kNone, kNone, kNone,
    kNone, kNone, kNone, kNone, kNone, kNone };
constexpr int kMedials[32] = { kNone, kNone, kFill, 0, 1, 2, 3, 4, kNone, kNone, 5, 6, 7, 8, 9, 10, kNone, kNone, 11, 12, 13, 14, 15, 16, kNone,
    kNone, 17, 18, 19, 20, kNone, kNone };
constexpr int kFinals[32]
    = { kNone, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, kNone, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, kNone, kNone };

// Compatibility jamo for a lone initial or final (by Unicode index); medials are contiguous from U+314F.
constexpr char16_t kInitialJamo[19] = { 0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141, 0x3142, 0x3143, 0x3145, 0x3146, 0x3147, 0x3148,
    0x3149, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E };
constexpr char16_t kFinalJamo[28] = { 0, 0x3131, 0x3132, 0x3133, 0x3134, 0x3135, 0x3136, 0x3137, 0x3139, 0x313A, 0x313B, 0x313C, 0x313D, 0x313E,
    0x313F, 0x3140, 0x3141, 0x3142, 0x3144, 0x3145, 0x3146, 0x3147, 0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E };

// Johab lead bytes of the symbol and Hanja areas, each holding two KS X 1001 rows.
struct KsArea {
    uint8_t firstLead;
    uint8_t lastLead;
    uint8_t firstRow;
};
constexpr KsArea kAreas[] = { { 0xD9, 0xDE, 0xA1 }, { 0xE0, 0xF9, 0xCA } };

JohabCharacter hangul(uint16_t code)
{
    int initial = kInitials[(code >> 10) & 0x1F];
    int medial = kMedials[(code >> 5) & 0x1F];
    int final = kFinals[code & 0x1F];
    if (initial == kNone || medial == kNone || final == kNone)
        return {};
    if (initial >= 0 && medial >= 0)
        return char32_t(0xAC00 + (initial * 21 + medial) * 28 + final);
    // A lone jamo: only one field holds a letter.
    if (initial >= 0 && final == 0)
        return char32_t(kInitialJamo[initial]);
    if (medial >= 0 && initial == kFill && final == 0)
        return char32_t(0x314F + medial);
    if (final > 0 && initial == kFill && medial == kFill)
        return char32_t(kFinalJamo[final]);
    return {};
}

// Each lead byte's 188 trail bytes (0x31–0x7E, 0x91–0xFE) run through its two rows of 94.
JohabCharacter ksCode(uint16_t code)
{
    auto lead = static_cast<uint8_t>(code >> 8);
    auto trail = static_cast<uint8_t>(code & 0xFF);
    auto area
        = std::find_if(std::begin(kAreas), std::end(kAreas), [&](const KsArea& area) { return lead >= area.firstLead && lead <= area.lastLead; });
    if (area == std::end(kAreas))
        return {};
    int index;
    if (trail >= 0x31 && trail <= 0x7E)
        index = trail - 0x31;
    else if (trail >= 0x91 && trail <= 0xFE)
        index = 78 + (trail - 0x91);
    else
        return {};
    int row = area->firstRow + 2 * (lead - area->firstLead) + index / 94;
    int column = 0xA1 + index % 94;
    return KsX1001Code { { static_cast<char>(row), static_cast<char>(column) } };
}

}

JohabCharacter johabCharacter(uint16_t code)
{
    if (code < 0x8000)
        return {};
    // Hangul leads run to 0xD3; the symbol and Hanja leads have an initial field no syllable uses.
    if ((code >> 8) <= 0xD3)
        return hangul(code);
    return ksCode(code);
}

uint16_t johabOfSyllable(char32_t syllable)
{
    auto field = [](const int(&table)[32], int index) {
        return static_cast<uint16_t>(std::find(std::begin(table), std::end(table), index) - std::begin(table));
    };
    int offset = static_cast<int>(syllable - 0xAC00);
    return static_cast<uint16_t>(
        0x8000 | (field(kInitials, offset / (21 * 28)) << 10) | (field(kMedials, offset / 28 % 21) << 5) | field(kFinals, offset % 28));
}

}
