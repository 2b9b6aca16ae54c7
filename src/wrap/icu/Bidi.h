#pragma once

#include <string>
#include <string_view>

namespace nearkit::icu {

// Whether the text holds a right-to-left letter (Hebrew, Arabic, Syriac, Thaana, N'Ko…).
bool hasRightToLeft(std::string_view utf8);

// Whether more of the text's strong letters read right to left than left to right.
bool isMostlyRightToLeft(std::string_view utf8);

// A line of valid UTF-8 given in visual order (left to right as shown on the page) in logical
// (reading) order, by the inverse of the Unicode bidirectional algorithm, with mirrored
// characters such as parentheses turned back. The line's base direction is that of most of its
// strong letters. Text without a right-to-left letter comes back byte for byte.
std::string logicalOrder(std::string_view visualUtf8);

}
