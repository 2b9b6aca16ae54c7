#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::NumberFormat {

// A number format code read into tokens, apart from laying a value out with them: the codes'
// grammar (sections, quotes, escapes, brackets) in one place, the numbers' arithmetic in another.

constexpr int kMaxDenominatorDigits = 7;   // beyond it the search for the nearest fraction is no use
constexpr size_t kMaxSections = 4;

enum class Kind { Literal, Digit, Point, Comma, Percent, Exponent, Slash, FixedDenominator, General, Hours, Minutes, Seconds };

struct Token {
    Kind kind;
    std::string text = {};     // Literal: what it shows
    char placeholder = 0;      // Digit: '0', '#' or '?'
    int width = 0;             // Hours, Minutes, Seconds: letters given
    bool elapsed = false;      // Hours, Minutes, Seconds: in brackets
    bool plus = false;         // Exponent: E+ rather than E-
    int64_t denominator = 0;   // FixedDenominator
};
using Section = std::vector<Token>;

// The code's sections, split at semicolons outside quotes, brackets and escapes.
std::vector<std::string_view> sectionsOf(std::string_view code);

// A section's tokens; nothing for what formatted() does not read.
std::optional<Section> tokens(std::string_view code);

}
