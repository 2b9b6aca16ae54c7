#include "search/SpotlightSearch.h"

#include "base/Paths.h"
#include "base/Text.h"
#include "search/Crawler.h"
#include "search/FileIndex.h"
#include "search/QueryLanguage.h"
#include "search/QuerySql.h"
#include "wrap/sqlite/Sqlite.h"

#include <algorithm>
#include <array>

namespace nearkit::SpotlightSearch {

namespace {

// Brings the scope up to date (see below), then finds the newest items matching the query.
Result<std::vector<search::IndexHit>> searchIndex(const std::string& indexPath, const search::QueryNode& query,
    const std::optional<std::string>& scope, int64_t limit)
{
    auto lease = TRY(search::FileIndex::lend(indexPath));
    search::FileIndex& index = *lease;
    // See what changed in the scope before answering: the menu-bar app's indexer applies what
    // its watches saw, or this search walks the scope itself. A walk that fails or runs out of
    // time leaves the index as it stands.
    std::string walkRoot = scope.value_or(homeFolder());
    auto indexer = index.liveIndexerCovering(walkRoot);
    if (!indexer || !index.waitForIndexer(*indexer, kIndexerPatience)) {
        search::Crawler crawler(index, search::standardContentReader());
        (void)crawler.walk(walkRoot, Deadline(kFreshnessWalkCap), {});
    }
    auto words = search::wordQuery(query, index.folding());
    auto found = words ? index.find(*words, scope, limit) : index.find(search::sqlCondition(query, index.folding()), scope, limit);
    if (!found)
        lease.discard();   // the next search starts on a fresh connection
    return found;
}

// The pieces of valid UTF-8 text between runs of Unicode white space.
std::vector<std::string_view> words(std::string_view query)
{
    std::vector<std::string_view> out;
    size_t offset = 0;
    size_t start = std::string_view::npos;
    while (offset < query.size()) {
        size_t before = offset;
        bool white = isWhiteSpace(nextCodePoint(query, offset), Blank::SpacesAndNewlines);
        if (white && start != std::string_view::npos) {
            out.push_back(query.substr(start, before - start));
            start = std::string_view::npos;
        } else if (!white && start == std::string_view::npos) {
            start = before;
        }
    }
    if (start != std::string_view::npos)
        out.push_back(query.substr(start));
    return out;
}

std::string escaped(std::string_view word)
{
    std::string out;
    for (char c : word) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

}

std::optional<std::string> contentType(const std::optional<std::string>& kind)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kKinds { {
        { "pdf", "com.adobe.pdf" },
        { "image", "public.image" },
        { "text", "public.text" },
        { "document", "public.content" },
    } };
    if (!kind || kind->empty())
        return std::nullopt;
    std::string lowered = *kind;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (auto [name, type] : kKinds) {
        if (name == lowered)
            return std::string(type);
    }
    return std::nullopt;
}

Result<std::string> queryText(std::string_view query, const std::optional<std::string>& kind)
{
    // The AI app's text arrives as valid UTF-8; anything else is repaired rather than misread.
    std::string valid = repairedUtf8(query);
    auto found = words(valid);
    if (found.empty())
        return fail(Error { "Give a query: words to look for in file names and contents." });
    std::vector<std::string> clauses;
    for (auto word : found) {
        std::string value = escaped(word);
        clauses.push_back("(kMDItemTextContent == \"*" + value + "*\"cdw || kMDItemFSName == \"*" + value + "*\"cdw)");
    }
    auto type = contentType(kind);
    if (kind && !kind->empty() && !type)
        return fail(Error { "Unknown kind \"" + *kind + "\". Use pdf, image, text or document, or leave it out." });
    if (type)
        clauses.push_back("kMDItemContentTypeTree == \"" + *type + "\"");
    std::string text;
    for (const auto& clause : clauses) {
        if (!text.empty())
            text += " && ";
        text += clause;
    }
    return text;
}

Result<std::vector<Hit>> search(std::string_view query, const std::optional<std::string>& folder,
    const std::optional<std::string>& kind, int64_t limit)
{
    auto text = queryText(query, kind);
    if (!text)
        return fail(std::move(text).error());
    auto parsed = search::parseQuery(*text);
    if (!parsed)
        return fail(Error { "The file index did not accept the query." });

    std::optional<std::string> scope;
    if (folder && !folder->empty()) {
        scope = standardizedPath(*folder);
        if (fileKind(*scope) != FileKind::Folder)
            return fail(Error { "Folder not found: " + *folder });
    }
    int64_t clamped = std::min<int64_t>(std::max<int64_t>(limit, 1), 100);

    std::string indexPath = search::FileIndex::standardPath();
    auto found = searchIndex(indexPath, *parsed, scope, clamped);
    // A running process meets damage to the index only when its queries do: it is healed as at opening.
    if (!found && sqlite::isCorrupt(found.error()) && search::FileIndex::setAsideDamaged(indexPath))
        found = searchIndex(indexPath, *parsed, scope, clamped);
    if (!found)
        return fail(indexFailure(found.error()));

    std::vector<Hit> hits;
    for (auto& entry : *found) {
        Hit hit { std::move(entry.path), std::nullopt, std::nullopt };
        if (entry.modifiedNanoseconds)
            hit.modified = WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(std::chrono::nanoseconds(*entry.modifiedNanoseconds)));
        if (auto size = fileSize(hit.path))
            hit.bytes = static_cast<int64_t>(*size);
        hits.push_back(std::move(hit));
    }
    // The index already answers newest first; the sort keeps that promise whatever it did.
    sortNewestFirst(hits);
    return hits;
}

Error indexFailure(const Error& cause)
{
    return Error { "File search failed: Nearkit's file index could not be used (" + sqlite::causeText(cause)
                   + "). It is a cache in ~/.cache/nearkit; deleting index.sqlite3 there makes Nearkit build it anew." };
}

void sortNewestFirst(std::vector<Hit>& hits)
{
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.modified.has_value() && (!b.modified || *a.modified > *b.modified);
    });
}

}
