#pragma once

#include <string>
#include <string_view>

namespace nearkit::icu {

// The form in which names are compared when case and diacritics do not count: case-folded,
// combining marks removed, recomposed. Hangul survives unchanged (its syllables decompose into
// jamo, which are letters, and compose again). The input must be valid UTF-8.
std::string foldedForMatching(std::string_view utf8);

// A term in the form in which width and compatibility variants do not count either: full-width
// and half-width letters, digits and kana, half-width Hangul, circled numbers and ligatures in
// their ordinary form, case-folded (NFKC case folding). ASCII comes back as it is, so text that
// is already lower case costs one look at each byte. The input must be valid UTF-8.
std::string foldedWidth(std::string_view utf8);

}
