#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nearkit {

// The two white-space sets that trimming and blank checks use.
enum class Blank {
    SpacesAndTabs,       // Unicode space separators (Zs) and the horizontal tab
    SpacesAndNewlines,   // the above, U+000A–U+000D, U+0085, U+2028 and U+2029
};

bool isWhiteSpace(char32_t codePoint, Blank set);

// Trims code points of `set` from both ends. The input must be valid UTF-8.
std::string_view trimmed(std::string_view text, Blank set);
bool isBlank(std::string_view text, Blank set);

// Decodes bytes as UTF-8, replacing each maximal invalid subsequence by U+FFFD (as Unicode advises).
std::string repairedUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// The value of a hexadecimal digit (either case), or -1 for any other character.
int hexDigitValue(char c);

// The text with ASCII letters lower-cased and every other byte as it was (file extensions, kind
// names, the part names and types of packages: matched without regard to case, never localised).
std::string asciiLowercased(std::string_view text);

// Decodes the code point at `offset` of valid UTF-8 and advances `offset` past it.
char32_t nextCodePoint(std::string_view text, size_t& offset);
void appendUtf8(std::string& out, char32_t codePoint);

// Reads an optional sign followed by one or more ASCII digits and nothing else, within signed 64 bits.
// Leading zeros are allowed; `Sign::PlusOnly` is for syntaxes that have no minus.
enum class Sign { PlusOrMinus, PlusOnly };
std::optional<int64_t> parseDecimal(std::string_view text, Sign sign);

}
