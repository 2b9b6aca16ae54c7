#pragma once

#include "base/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

// The first and last page of each part that reads as a range, before the page count is known (an
// open end is INT64_MAX); parts that do not read are left out. Every page that `parse` can select
// lies in one of them, so a reader that counts pages as it goes keeps only these.
std::vector<std::pair<int64_t, int64_t>> namedRanges(std::string_view text);

}
