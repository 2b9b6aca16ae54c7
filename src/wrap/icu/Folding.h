#pragma once

#include <string>
#include <string_view>

namespace nearkit::icu {

// The form in which names are compared when case and diacritics do not count: case-folded,
// combining marks removed, recomposed. Hangul survives unchanged (its syllables decompose into
// jamo, which are letters, and compose again). The input must be valid UTF-8.
std::string foldedForMatching(std::string_view utf8);

}
