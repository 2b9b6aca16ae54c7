#pragma once

#include <array>
#include <cstdint>
#include <variant>

namespace nearkit {

// What a two-byte Johab code (KS X 1001 annex 3, as HWP 3 stores its text) stands for: a Hangul
// syllable or a lone jamo, worked out from the code's initial, medial and final fields; a symbol
// or Hanja, as the KS X 1001 code (in its EUC-KR bytes) that Johab maps it to row by row; or
// nothing that has a character (fill codes, the user-defined area, codes outside both ranges).
struct KsX1001Code {
    std::array<char, 2> bytes;
};
using JohabCharacter = std::variant<std::monostate, char32_t, KsX1001Code>;

JohabCharacter johabCharacter(uint16_t code);

// The inverse for Hangul syllables (U+AC00–U+D7A3): for tests and fuzz seeds that write HWP 3 files.
uint16_t johabOfSyllable(char32_t syllable);

}
