#pragma once

#include "base/Result.h"
#include "base/Time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::SpotlightSearch {

// One found file.
struct Hit {
    std::string path;                          // as the index holds it; any bytes
    std::optional<WallClock::time_point> modified;
    std::optional<int64_t> bytes;              // from the file system at search time

    friend bool operator==(const Hit&, const Hit&) = default;
};

// "pdf", "image", "text", "document" (letter case ignored) → their content types; nothing for
// an absent, empty or unknown kind.
std::optional<std::string> contentType(const std::optional<std::string>& kind);

// The query text for the words of `query` and the kind, or the failure sentence of the first
// check that fails ("Give a query…", "Unknown kind…").
Result<std::string> queryText(std::string_view query, const std::optional<std::string>& kind);

// The failure of a search whose index could not be used, naming the cause in a few words and
// what the user can do about it.
Error indexFailure(const Error& cause);

// Newest first, undated after all dated hits; equal dates keep their order.
void sortNewestFirst(std::vector<Hit>& hits);

// How long a search may spend bringing its scope up to date before it answers from the index
// as it stands.
inline constexpr auto kFreshnessWalkCap = std::chrono::seconds(2);
// How long a search waits for the menu-bar app's indexer to apply what its watches saw before
// walking the scope itself.
inline constexpr auto kIndexerPatience = std::chrono::milliseconds(500);

// Files whose names or contents hold every word of `query`, inside `folder` when given and of
// `kind` when given, newest first (undated last), at most `limit` clamped to 1…100. Fails with
// the exact sentence for the AI app. Blocks; runs on a worker thread; several may run at once,
// in this and other processes.
Result<std::vector<Hit>> search(std::string_view query, const std::optional<std::string>& folder,
    const std::optional<std::string>& kind, int64_t limit);

}
