#pragma once

#include "base/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::PageRange {

// A rejected page text; the description is the sentence returned to the AI app.
struct Failure {
    std::string description;
    friend bool operator==(const Failure&, const Failure&) = default;
};

inline constexpr size_t kMaxPages = 500;

// "1-3,7", "10-", "-5", "-": the 1-based pages to read, in order of first mention, without
// duplicates, each within the page count, at most kMaxPages of them. `text` is passed untrimmed.
nearkit::Result<std::vector<int64_t>, Failure> parse(std::string_view text, int64_t pageCount);

}
