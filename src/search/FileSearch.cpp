#include "search/FileSearch.h"

#include "base/CredentialFiles.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "search/BackgroundIndexer.h"
#include "search/Crawler.h"
#include "search/FileIndex.h"
#include "search/IndexConnections.h"
#include "search/IndexerRegistry.h"
#include "search/WordSearch.h"
#include "wrap/sqlite/Sqlite.h"

#include <algorithm>
#include <array>

namespace nearkit::FileSearch {

namespace {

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
    std::string lowered = asciiLowercased(*kind);
    for (auto [name, type] : kKinds) {
        if (name == lowered)
            return std::string(type);
    }
    return std::nullopt;
}

Result<QueryWords> queryWords(std::string_view query, const std::optional<std::string>& kind)
{
    // The AI app's text arrives as valid UTF-8; anything else is repaired rather than misread.
    std::string valid = repairedUtf8(query);
    auto found = words(valid);
    if (found.empty())
        return fail(Error { "Give a query: words to look for in file names and contents." });
    auto type = contentType(kind);
    if (kind && !kind->empty() && !type)
        return fail(Error { "Unknown kind \"" + *kind + "\". Use pdf, image, text or document, or leave it out." });
    if (found.size() > kMaxQueryWords)
        return fail(Error { "The file index did not accept the query." });
    return QueryWords { { found.begin(), found.end() }, std::move(type) };
}

search::WordQuery wordQuery(const QueryWords& query, const search::Folding& folding)
{
    search::WordQuery plan;
    for (const auto& word : query.words)
        plan.words.push_back(search::wordGroup(word, folding));
    if (query.type)
        plan.typeGlobs.push_back(search::escapedForGlob(*query.type));
    return plan;
}

std::string incompleteIndexNote(size_t foldersRead, size_t foldersKnown)
{
    // Never 100 %: the scope is not complete, and a rounded-up share would say it is.
    size_t share = foldersKnown == 0 ? 0 : std::min<size_t>(foldersRead * 100 / foldersKnown, 99);
    return "The index of the folders searched is not complete yet (" + std::to_string(share)
        + "% of them read so far), so some files may be missing: search again in a minute.";
}

std::string notUpdatedNote(const Error& cause)
{
    std::string why = sqlite::isFull(cause) ? "the disk is full" : sqlite::causeText(cause);
    return "The index could not be updated (" + why + "), so files changed since it last was may be missing or out of date.";
}

namespace {

// How the scope was brought up to date before the query: the note its answer needs, if any.
class Freshness {
public:
    static Freshness current() { return {}; }
    static Freshness cut(search::Crawler::Progress progress) { return Freshness(progress); }
    static Freshness notUpdated(Error cause) { return Freshness(std::move(cause)); }

    bool complete() const { return !m_progress && !m_cause; }
    // Reads how much of the scope the index knows only when the answer needs to say it.
    std::string note(search::FileIndex& index, const std::string& scope) const
    {
        if (m_cause)
            return notUpdatedNote(*m_cause);
        if (!m_progress)
            return {};
        // The folders below the scope that the index knows of, and the scope itself; a first
        // build knows only those it has met, so the walk's own count bounds it from below.
        size_t known = static_cast<size_t>(index.countFolders(scope).valueOr(0)) + 1;
        return incompleteIndexNote(m_progress->listed, std::max(known, m_progress->listed + m_progress->pending));
    }

private:
    Freshness() = default;
    explicit Freshness(search::Crawler::Progress progress) : m_progress(progress) { }
    explicit Freshness(Error cause) : m_cause(std::move(cause)) { }
    std::optional<search::Crawler::Progress> m_progress;
    std::optional<Error> m_cause;
};

// Sees what changed in the scope before the query: a live indexer applies what its watches saw,
// or the search walks the scope itself until `deadline`. The patience is shorter than the cap,
// so that nothing waits past the deadline.
Freshness bringUpToDate(search::FileIndex& index, const std::string& root, const Deadline& deadline, std::chrono::milliseconds indexerPatience)
{
    search::Crawler crawler(index, search::standardContentReader());
    search::rereadRecognizedFiles(index, crawler);
    search::IndexerRegistry indexers(index);
    if (auto indexer = indexers.liveIndexerCovering(root)) {
        if (auto request = indexers.requestCatchUp(); request && indexers.awaitCatchUp(*indexer, *request, indexerPatience))
            return Freshness::current();
    }
    auto walked = crawler.walk(root, deadline, {});
    if (walked && *walked == search::Crawler::Outcome::Complete)
        return Freshness::current();
    // Another process kept the index busy past the deadline: what the walk did not reach is as
    // unknown as if its time had run out.
    if (walked || sqlite::isBusy(walked.error()))
        return Freshness::cut(crawler.progress());
    return Freshness::notUpdated(std::move(walked).error());
}

// Brings the scope up to date, then finds the newest items matching the query, with the note
// the answer needs.
Result<Answer> searchIndex(const std::string& indexPath, const QueryWords& query, const std::optional<std::string>& scope, int64_t limit,
    const Deadline& deadline, std::chrono::milliseconds indexerPatience)
{
    auto lease = TRY(search::lendIndex(indexPath));
    search::FileIndex& index = *lease;
    std::string walkRoot = scope.value_or(homeFolder());
    Freshness freshness = bringUpToDate(index, walkRoot, deadline, indexerPatience);
    if (!freshness.complete())
        search::keepIndexingInBackground(walkRoot);
    auto found = search::findWords(index, wordQuery(query, index.folding()), scope, limit);
    if (!found) {
        lease.discard();   // the next search starts on a fresh connection
        return fail(std::move(found).error());
    }
    Answer answer;
    for (auto& entry : *found) {
        // The index may hold what an older Nearkit stored, or a key whose type it does not read.
        if (CredentialFiles::isRefused(entry.path))
            continue;
        Hit hit { std::move(entry.path), std::nullopt, std::nullopt };
        if (entry.modifiedNanoseconds)
            hit.modified
                = WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(std::chrono::nanoseconds(*entry.modifiedNanoseconds)));
        if (auto size = fileSize(hit.path))
            hit.bytes = static_cast<int64_t>(*size);
        answer.hits.push_back(std::move(hit));
    }
    answer.note = freshness.note(index, walkRoot);
    return answer;
}

}

Result<Answer> Searcher::search(
    std::string_view query, const std::optional<std::string>& folder, const std::optional<std::string>& kind, int64_t limit) const
{
    Deadline deadline(m_settings.walkCap);
    auto words = TRY(queryWords(query, kind));

    std::optional<std::string> scope;
    if (folder && !folder->empty()) {
        scope = standardizedPath(*folder);
        if (fileKind(*scope) != FileKind::Folder)
            return fail(Error { "Folder not found: " + *folder });
    }
    int64_t clamped = std::min<int64_t>(std::max<int64_t>(limit, 1), 100);

    std::string indexPath = search::FileIndex::standardPath();
    auto answer = searchIndex(indexPath, words, scope, clamped, deadline, m_settings.indexerPatience);
    // A running process meets damage to the index only when its queries do: it is healed as at opening.
    if (!answer && sqlite::isCorrupt(answer.error()) && search::FileIndex::setAsideDamaged(indexPath))
        answer = searchIndex(indexPath, words, scope, clamped, deadline, m_settings.indexerPatience);
    if (!answer)
        return fail(indexFailure(answer.error()));
    // The index already answers newest first; the sort keeps that promise whatever it did.
    sortNewestFirst(answer->hits);
    return answer;
}

Result<Answer> search(std::string_view query, const std::optional<std::string>& folder, const std::optional<std::string>& kind, int64_t limit)
{
    static const Searcher standard;
    return standard.search(query, folder, kind, limit);
}

Error indexFailure(const Error& cause)
{
    return Error { "File search failed: Nearkit's file index could not be used (" + sqlite::causeText(cause)
        + "). It is a cache in ~/.cache/nearkit; deleting index.sqlite3 there makes Nearkit build it anew." };
}

void sortNewestFirst(std::vector<Hit>& hits)
{
    std::stable_sort(
        hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.modified.has_value() && (!b.modified || *a.modified > *b.modified); });
}

}
