#pragma once

#include "base/Result.h"
#include "base/Time.h"
#include "search/WordQuery.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::FileSearch {

// One found file.
struct Hit {
    std::string path;   // as the index holds it; any bytes
    std::optional<WallClock::time_point> modified;
    std::optional<int64_t> bytes;   // from the file system at search time

    friend bool operator==(const Hit&, const Hit&) = default;
};

// "pdf", "image", "text", "document" (letter case ignored) → their content types; nothing for
// an absent, empty or unknown kind.
std::optional<std::string> contentType(const std::optional<std::string>& kind);

// A query refused with more words than this: the search would hold the index for long.
inline constexpr size_t kMaxQueryWords = 2000;

// What the AI app asked for: the words of its query, and the content type its kind names.
struct QueryWords {
    std::vector<std::string> words;
    std::optional<std::string> type;
};

// The words of `query` (valid UTF-8, split at Unicode white space) and the type of the kind,
// or the failure sentence of the first check that fails ("Give a query…", "Unknown kind…",
// too many words).
Result<QueryWords> queryWords(std::string_view query, const std::optional<std::string>& kind);

// The word plan of a query, in the index's stored forms.
search::WordQuery wordQuery(const QueryWords& query, const search::Folding& folding);

// The failure of a search whose index could not be used, naming the cause in a few words and
// what the user can do about it.
Error indexFailure(const Error& cause);

// Newest first, undated after all dated hits; equal dates keep their order.
void sortNewestFirst(std::vector<Hit>& hits);

// How long a search may spend bringing its scope up to date, waits for other processes
// included, before it answers from the index as it stands.
inline constexpr auto kFreshnessWalkCap = std::chrono::milliseconds(2000);
// How long a search waits for a live indexer to apply what its watches saw before walking the
// scope itself; shorter than the cap above, which counts from the search's start.
inline constexpr auto kIndexerPatience = std::chrono::milliseconds(500);

// What a search found, and the line that follows the hits (or "No files found …") when the
// index could not give a complete, current answer; empty when it could.
struct Answer {
    std::vector<Hit> hits;
    std::string note;
};

// The line for a scope whose walk was cut before the index held all of it: `foldersRead` of
// about `foldersKnown` folders were read.
std::string incompleteIndexNote(size_t foldersRead, size_t foldersKnown);
// The line for an index that could not be written, with the cause.
std::string notUpdatedNote(const Error& cause);

struct SearchSettings {
    std::chrono::milliseconds walkCap = kFreshnessWalkCap;
    std::chrono::milliseconds indexerPatience = kIndexerPatience;
};

// The search engine over the index shared by every Nearkit process of the user.
class Searcher {
public:
    using Settings = SearchSettings;
    // Tests lower the cap to see an index that is not complete yet.
    explicit Searcher(Settings settings = {}) : m_settings(settings) { }

    // Files whose names or contents hold every word of `query`, inside `folder` when given and
    // of `kind` when given, newest first (undated last), at most `limit` clamped to 1…100.
    // Fails with the exact sentence for the AI app. A scope it finds not completely indexed is
    // indexed on in the background, by this process when no other does, for as long as the
    // process lives. Blocks; runs on a worker thread; several may run at once, in this and
    // other processes.
    Result<Answer> search(
        std::string_view query, const std::optional<std::string>& folder, const std::optional<std::string>& kind, int64_t limit) const;

private:
    Settings m_settings;
};

// The same with the standard settings.
Result<Answer> search(std::string_view query, const std::optional<std::string>& folder, const std::optional<std::string>& kind, int64_t limit);

}
