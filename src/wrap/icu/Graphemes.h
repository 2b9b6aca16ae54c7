#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace nearkit::icu {

// User-perceived characters (extended grapheme clusters) of valid UTF-8 text: a letter with
// combining marks, a conjoining jamo sequence or an emoji sequence counts once.
int64_t graphemeCount(std::string_view utf8);

// Calls `visit` with each cluster's byte range in order; stops when it returns false.
void forEachGrapheme(std::string_view utf8, const std::function<bool(std::string_view cluster)>& visit);

// Byte length of the first `count` clusters (all of the text when it has fewer).
size_t prefixOfGraphemes(std::string_view utf8, int64_t count);

}
