// The word search of the file index. A query's words are common or rare, and the cheapest way to
// its newest hits differs: common words are met within the first few of the newest items, rare
// ones are best gathered from the index, where a word costs the postings of the terms holding it.
// The search tries the first, then gathers the folder's items and what each word costs little to
// gather, and checks everything else item by item. Every plan gives the same hits in the same order.
#include "search/WordSearch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>

namespace nearkit::search {

namespace {

constexpr const char* kNewestFirst = "SELECT id, path, modified, type, folded_name FROM items ORDER BY modified DESC, id";

// Item ids as bits, so that words' items are united and intersected without sorting.
class IdSet {
public:
    explicit IdSet(int64_t maxId) : m_bits(static_cast<size_t>(std::max<int64_t>(maxId, 0)) / 64 + 1, 0) { }

    void add(int64_t id)
    {
        if (id >= 0 && static_cast<size_t>(id) / 64 < m_bits.size())
            m_bits[static_cast<size_t>(id) / 64] |= uint64_t(1) << (id % 64);
    }
    bool contains(int64_t id) const
    {
        return id >= 0 && static_cast<size_t>(id) / 64 < m_bits.size() && (m_bits[static_cast<size_t>(id) / 64] >> (id % 64)) & 1;
    }
    void intersect(const IdSet& other)
    {
        for (size_t i = 0; i < m_bits.size(); ++i)
            m_bits[i] &= other.m_bits[i];
    }
    void unite(const IdSet& other)
    {
        for (size_t i = 0; i < m_bits.size(); ++i)
            m_bits[i] |= other.m_bits[i];
    }
    bool empty() const
    {
        return std::all_of(m_bits.begin(), m_bits.end(), [](uint64_t bits) { return bits == 0; });
    }
    size_t count() const
    {
        size_t n = 0;
        for (uint64_t bits : m_bits)
            n += static_cast<size_t>(std::popcount(bits));
        return n;
    }
    std::vector<int64_t> ids() const
    {
        std::vector<int64_t> out;
        for (size_t i = 0; i < m_bits.size(); ++i) {
            for (uint64_t bits = m_bits[i]; bits; bits &= bits - 1)
                out.push_back(static_cast<int64_t>(i * 64 + static_cast<size_t>(std::countr_zero(bits))));
        }
        return out;
    }

private:
    std::vector<uint64_t> m_bits;
};

// A set that was gathered, or nothing when gathering it would have cost more than its budget.
using Gathered = Result<std::optional<IdSet>>;

// The trigram indexes need three characters; shorter texts are looked for by reading every entry.
bool trigramsApply(std::string_view text)
{
    return std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }) >= 3;
}

// An FTS5 query for any of `terms`, each quoted as one phrase.
std::string anyOfPhrases(std::span<const std::string> phrases)
{
    std::string out;
    for (const auto& phrase : phrases) {
        if (!out.empty())
            out += " OR ";
        out += '"';
        for (char c : phrase)
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
    }
    return out;
}

// Whether `text` holds each of `pieces`, one after the other: the glob "*a*b*".
bool holdsInOrder(std::string_view text, const std::vector<std::string>& pieces)
{
    size_t from = 0;
    for (const auto& piece : pieces) {
        size_t at = text.find(piece, from);
        if (at == std::string_view::npos)
            return false;
        from = at + piece.size();
    }
    return true;
}

// Costs are counts, and budgets of SIZE_MAX stand for no limit.
size_t saturatedProduct(size_t a, size_t b)
{
    return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b;
}

std::string globOf(const std::vector<std::string>& pieces)
{
    std::string glob = "*";
    for (const auto& piece : pieces)
        glob += escapedForGlob(piece) + "*";
    return glob;
}

struct ItemRow {
    int64_t id = 0;
    std::string_view path;
    std::optional<int64_t> modified;
    std::string_view type;
    std::string_view foldedName;
};

// A candidate's place in the newest-first order.
struct Dated {
    int64_t id = 0;
    std::optional<int64_t> modified;
};

// Newest first, undated last, then by id: the order of the newest-first index.
bool newerFirst(const Dated& a, const Dated& b)
{
    if (a.modified != b.modified)
        return a.modified.has_value() && (!b.modified || *a.modified > *b.modified);
    return a.id < b.id;
}

// Reads the columns id, path, modified, type, folded_name from `statement` starting at `first`.
ItemRow rowOf(const sqlite::Statement& statement, int first)
{
    ItemRow row { statement.integer(first), statement.bytes(first + 1), std::nullopt, statement.bytes(first + 3), statement.bytes(first + 4) };
    if (statement.type(first + 2) == sqlite::ValueType::Integer)
        row.modified = statement.integer(first + 2);
    return row;
}

class WordSearch {
public:
    WordSearch(sqlite::Database& database, const WordQuery& query, const std::optional<std::string>& scope, size_t limit, const SearchBudget& budget)
        : m_database(database)
        , m_query(query)
        , m_scope(scope)
        , m_limit(limit)
        , m_budget(budget)
        , m_covered(query.words.size(), false)
    {
        if (scope)
            m_scopeBounds = descendantBounds(*scope);
    }

    Result<std::vector<IndexHit>> run()
    {
        auto snapshot = TRY(sqlite::Transaction::beginDeferred(m_database));
        auto hits = plan();
        (void)snapshot.commit();
        return hits;
    }

private:
    Result<std::vector<IndexHit>> plan()
    {
        if (m_limit == 0)
            return m_hits;
        for (const auto& word : m_query.words) {
            if (word.contents.empty() && word.names.empty())
                return m_hits;
        }
        TRY(allowedTypes());
        if (m_types && m_types->empty())
            return m_hits;
        auto maxId = TRY(m_database.integer("SELECT max(id) FROM items"));
        m_maxId = maxId;

        auto scan = TRY(m_database.prepare(kNewestFirst));
        auto probed = TRY(scanRows(scan, m_budget.probeRows));
        if (probed)
            return std::move(m_hits);

        TRY(gatherCandidates());
        if (!m_candidates) {
            TRY(scanRows(scan, SIZE_MAX));
            return std::move(m_hits);
        }
        // Reading the newest-first index in order costs far less a row than fetching rows by id,
        // all the more when the index is not in the cache: it is read first when the candidates
        // are many, but only for as many rows as fetching them all would cost. Candidates made
        // together lie together, at times far down the index, and a walk that has not met them
        // by then might go on to its end.
        if (!fewCandidates()) {
            m_hits.clear();
            scan.reset();
            auto walked = TRY(scanRows(scan, saturatedProduct(m_candidates->count(), m_budget.lookupCost)));
            if (walked)
                return std::move(m_hits);
        }
        return checkCandidates();
    }

    // The content types the query's type globs allow; nothing when it names none.
    Status<> allowedTypes()
    {
        if (m_query.typeGlobs.empty())
            return Ok {};
        auto statement = TRY(m_database.prepare("SELECT type FROM conformance WHERE ancestor GLOB ?1"));
        for (const auto& glob : m_query.typeGlobs) {
            std::vector<std::string> types;
            statement.reset();
            statement.bind(1, glob);
            while (true) {
                auto row = TRY(statement.step());
                if (!row)
                    break;
                std::string type = statement.text(0);
                if (!m_types || std::find(m_types->begin(), m_types->end(), type) != m_types->end())
                    types.push_back(std::move(type));
            }
            m_types = std::move(types);
        }
        return Ok {};
    }

    // Steps through at most `rows` rows, keeping those that match. True when no more are needed:
    // the limit is reached or the rows ran out.
    Result<bool> scanRows(sqlite::Statement& scan, size_t rows)
    {
        for (size_t n = 0; n < rows; ++n) {
            auto stepped = TRY(scan.step());
            if (!stepped)
                return true;
            auto kept = TRY(keep(rowOf(scan, 0)));
            if (kept && m_hits.size() == m_limit)
                return true;
        }
        return false;
    }

    // Adds the row to the hits when it matches.
    Result<bool> keep(const ItemRow& row)
    {
        auto matched = matches(row);
        if (!matched || !*matched)
            return matched;
        m_hits.push_back({ std::string(row.path), row.modified });
        return true;
    }

    // Cheap checks first; the contents are read only for a word that the name does not hold.
    Result<bool> matches(const ItemRow& row)
    {
        if (m_scope && !m_scopeCovered && !(row.path == *m_scope || (row.path > m_scopeBounds.first && row.path < m_scopeBounds.second)))
            return false;
        if (m_types && std::find(m_types->begin(), m_types->end(), row.type) == m_types->end())
            return false;
        if (m_candidates && !m_candidates->contains(row.id))
            return false;
        std::optional<std::optional<std::string>> contents;
        for (size_t i = 0; i < m_query.words.size(); ++i) {
            if (m_covered[i])
                continue;
            const auto& word = m_query.words[i];
            bool holds = std::any_of(
                word.names.begin(), word.names.end(), [&](const std::vector<std::string>& pieces) { return holdsInOrder(row.foldedName, pieces); });
            if (!holds && !word.contents.empty()) {
                if (!contents) {
                    auto read = TRY(contentsOf(row.id));
                    contents = std::move(read);
                }
                holds = contents->has_value() && std::any_of(word.contents.begin(), word.contents.end(), [&](const auto& terms) {
                    return std::all_of(
                        terms.begin(), terms.end(), [&](const std::string& term) { return (*contents)->find(term) != std::string::npos; });
                });
            }
            if (!holds)
                return false;
        }
        return true;
    }

    // The item's distinct terms, each followed by a space, or nothing for an item without text.
    // A query term holds no space, so it is found in this text exactly when it lies inside a term.
    Result<std::optional<std::string>> contentsOf(int64_t id)
    {
        if (!m_contents) {
            auto statement = TRY(m_database.prepare("SELECT terms FROM contents WHERE rowid = ?1"));
            m_contents.emplace(std::move(statement));
        }
        m_contents->reset();
        m_contents->bind(1, id);
        auto row = TRY(m_contents->step());
        return row ? std::optional<std::string>(m_contents->text(0)) : std::nullopt;
    }

    // Gathers the items of the scope and of every word that is cheap to gather; their
    // intersection is the candidates.
    Status<> gatherCandidates()
    {
        // A folder of a few hundred items is listed first, as it bounds what a word is worth
        // gathering; a larger one after the words, unless they left few candidates, whose paths
        // are checked for nothing once they are fetched.
        if (m_scope)
            TRY(gatherScope(m_budget.postingsPerWord / std::max<size_t>(m_budget.contentsCost, 1)));
        for (size_t i = 0; i < m_query.words.size() && !(m_candidates && m_candidates->empty()); ++i) {
            // Once the candidates are few, checking each one's contents costs less than reading
            // a common word's postings.
            size_t budget = m_budget.postingsPerWord;
            if (m_candidates)
                budget = std::min(budget, saturatedProduct(m_candidates->count(), m_budget.contentsCost));
            auto items = TRY(wordItems(m_query.words[i], budget));
            m_covered[i] = items.has_value();
            narrowCandidates(std::move(items));
        }
        if (m_scope && !m_scopeCovered && !(m_candidates && fewCandidates()))
            TRY(gatherScope(m_budget.postingsPerWord));
        return Ok {};
    }

    // Lists the scope's items from the paths' index, where an entry costs about a posting: even
    // a folder of thousands is cheaper to list than to meet along the newest-first index, where
    // it is one row in many.
    Status<> gatherScope(size_t budget)
    {
        auto items = TRY(ids("SELECT id FROM items WHERE path = ?1 OR (path > ?2 AND path < ?3)",
            { *m_scope, m_scopeBounds.first, m_scopeBounds.second }, budget, Binding::Blobs));
        m_scopeCovered = items.has_value();
        narrowCandidates(std::move(items));
        return Ok {};
    }

    void narrowCandidates(std::optional<IdSet> items)
    {
        if (!items)
            return;
        if (m_candidates)
            m_candidates->intersect(*items);
        else
            m_candidates = std::move(items);
    }

    Gathered wordItems(const WordGroup& word, size_t budget)
    {
        IdSet items(m_maxId);
        for (const auto& pieces : word.names) {
            // One text of three characters or more is a phrase of trigrams; anything else is
            // matched against every name.
            auto named = pieces.size() == 1 && trigramsApply(pieces.front())
                ? ids("SELECT rowid FROM name_grams WHERE name_grams MATCH ?1", { anyOfPhrases(pieces) }, budget)
                : ids("SELECT id FROM items WHERE folded_name GLOB ?1", { globOf(pieces) }, budget);
            if (!named || !*named)
                return named;
            items.unite(**named);
        }
        for (auto terms : word.contents) {
            if (terms.empty())
                return std::optional<IdSet>();   // every item with contents: checked one by one
            // Terms the trigrams find go first: they are cheap, and one that no item holds
            // spares the others.
            std::stable_partition(terms.begin(), terms.end(), trigramsApply);
            std::optional<IdSet> all;
            for (const auto& term : terms) {
                auto holding = termItems(term, budget);
                if (!holding || !*holding)
                    return holding;
                if (all)
                    all->intersect(**holding);
                else
                    all = std::move(**holding);
                if (all->empty())
                    break;
            }
            items.unite(*all);
        }
        return std::optional<IdSet>(std::move(items));
    }

    // The items whose contents hold a term containing `part`.
    Gathered termItems(const std::string& part, size_t& budget)
    {
        bool byTrigrams = trigramsApply(part);
        auto statement = byTrigrams ? m_database.prepare("SELECT term FROM term_grams WHERE term GLOB ?1")
                                    : m_database.prepare("SELECT term FROM terms WHERE instr(term, ?1) > 0");
        if (!statement)
            return fail(std::move(statement).error());
        statement->bind(1, byTrigrams ? "*" + escapedForGlob(part) + "*" : part);
        std::vector<std::string> terms;
        while (true) {
            auto row = TRY(statement->step());
            if (!row)
                break;
            if (budget == 0)
                return std::optional<IdSet>();
            --budget;
            terms.push_back(statement->text(0));
        }
        IdSet items(m_maxId);
        size_t chunk = std::max<size_t>(m_budget.termsPerQuery, 1);
        for (size_t first = 0; first < terms.size(); first += chunk) {
            auto some = std::span<const std::string>(terms).subspan(first, std::min(chunk, terms.size() - first));
            auto found = ids("SELECT rowid FROM contents WHERE contents MATCH ?1", { anyOfPhrases(some) }, budget);
            if (!found || !*found)
                return found;
            items.unite(**found);
        }
        return std::optional<IdSet>(std::move(items));
    }

    // Paths are stored as blobs, and SQLite never finds a text equal to a blob.
    enum class Binding { Texts, Blobs };

    // The ids a statement yields with `parameters` bound in order, each costing one of `budget`.
    Gathered ids(const char* sql, std::initializer_list<std::string> parameters, size_t& budget, Binding binding = Binding::Texts)
    {
        auto statement = TRY(m_database.prepare(sql));
        int index = 1;
        for (const auto& parameter : parameters) {
            if (binding == Binding::Blobs)
                statement.bindBlob(index++, parameter);
            else
                statement.bind(index++, parameter);
        }
        IdSet items(m_maxId);
        while (true) {
            auto row = TRY(statement.step());
            if (!row)
                return std::optional<IdSet>(std::move(items));
            if (budget == 0)
                return std::optional<IdSet>();
            --budget;
            items.add(statement.integer(0));
        }
    }

    // Whether fetching every candidate costs less than reading the newest-first index until the
    // limit is met. Files that match together tend to have been made together, so that read is
    // taken to be several times longer than it would be were the candidates spread evenly.
    bool fewCandidates() const
    {
        constexpr double kClustering = 8;
        double items = static_cast<double>(m_maxId);
        double count = static_cast<double>(m_candidates->count());
        double rowsToMeetLimit = std::min(items, kClustering * static_cast<double>(m_limit) * items / std::max(count, 1.0));
        return count * static_cast<double>(m_budget.lookupCost) <= rowsToMeetLimit;
    }

    // Puts the candidates in the newest-first order, then fetches and checks each in turn.
    Result<std::vector<IndexHit>> checkCandidates()
    {
        auto dates = m_database.prepare("SELECT modified FROM items WHERE id = ?1");
        auto rows = m_database.prepare("SELECT id, path, modified, type, folded_name FROM items WHERE id = ?1");
        if (!dates || !rows)
            return fail(Error { "cannot read the candidates" });
        std::vector<Dated> order;
        for (int64_t id : m_candidates->ids()) {
            dates->reset();
            dates->bind(1, id);
            auto found = TRY(dates->step());
            if (found)
                order.push_back({ id, dates->type(0) == sqlite::ValueType::Integer ? std::optional<int64_t>(dates->integer(0)) : std::nullopt });
        }
        std::sort(order.begin(), order.end(), newerFirst);
        m_hits.clear();
        for (const auto& candidate : order) {
            rows->reset();
            rows->bind(1, candidate.id);
            TRY(rows->step());
            TRY(keep(rowOf(*rows, 0)));
            if (m_hits.size() == m_limit)
                break;
        }
        return std::move(m_hits);
    }

    sqlite::Database& m_database;
    const WordQuery& m_query;
    const std::optional<std::string>& m_scope;
    std::pair<std::string, std::string> m_scopeBounds;
    size_t m_limit;
    SearchBudget m_budget;
    int64_t m_maxId = 0;
    std::optional<std::vector<std::string>> m_types;
    std::vector<bool> m_covered;   // words whose items are all in m_candidates
    bool m_scopeCovered = false;   // the scope's items too
    std::optional<IdSet> m_candidates;
    std::optional<sqlite::Statement> m_contents;
    std::vector<IndexHit> m_hits;
};

}

Result<std::vector<IndexHit>> findWords(
    FileIndex& index, const WordQuery& query, const std::optional<std::string>& scope, int64_t limit, const SearchBudget& budget)
{
    return WordSearch(index.database(), query, scope, static_cast<size_t>(std::max<int64_t>(limit, 0)), budget).run();
}

}
