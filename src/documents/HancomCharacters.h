#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nearkit {

// What a character of an HWP or HWPX document shows as text. Hancom's word processor writes
// symbols from its symbol fonts as private-use characters: those with a Unicode equivalent
// become it, the others (Hancom's own glyphs, which nothing outside its fonts can show) are
// dropped. Every other character is itself.
std::optional<char32_t> hancomCharacter(char32_t c);

// The same for UTF-8 text; valid UTF-8 in, valid UTF-8 out.
std::string hancomText(std::string_view utf8);

}
