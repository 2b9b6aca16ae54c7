#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nearkit::search {

// The most text kept of one file; the rest of a longer file is not searchable.
inline constexpr size_t kMaxIndexedTextBytes = 1 << 20;

// Gives the text of a file for the index, at most kMaxIndexedTextBytes of valid UTF-8, or
// nothing when the file has no text of its own to offer (an image, an unreadable file).
// `type` is the file's content type. Called on indexing threads, several at a time.
using ContentReader = std::function<std::optional<std::string>(const std::string& path, std::string_view type)>;

// The readers of this build: plain-text types (UTF-8, or UTF-16 with a byte-order mark).
ContentReader standardContentReader();

// Reads at most `limit` bytes of a regular file without following a symbolic link at its end
// and without blocking on special files; nothing when it cannot.
std::optional<std::string> readFilePrefix(const std::string& path, size_t limit);

}
