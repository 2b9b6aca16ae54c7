#include "search/QuerySql.h"

#include <span>

namespace nearkit::search {

namespace {

SqlCondition globCondition(const char* sql, std::string glob)
{
    if (glob.size() > kMaxGlobBytes)
        return { "0", {} };
    return { sql, { std::move(glob) } };
}

// SQLite limits the depth of expression trees, so long chains are nested as balanced halves.
void appendBalanced(std::span<const SqlCondition> parts, const char* op, SqlCondition& out)
{
    if (parts.size() == 1) {
        out.sql += parts.front().sql;
        out.parameters.insert(out.parameters.end(), parts.front().parameters.begin(), parts.front().parameters.end());
        return;
    }
    size_t half = parts.size() / 2;
    out.sql += '(';
    appendBalanced(parts.first(half), op, out);
    out.sql += op;
    appendBalanced(parts.subspan(half), op, out);
    out.sql += ')';
}

SqlCondition joined(std::vector<SqlCondition> parts, const char* op, const char* whenEmpty)
{
    if (parts.empty())
        return { whenEmpty, {} };
    SqlCondition out;
    appendBalanced(parts, op, out);
    return out;
}

std::string globOf(const Pattern& pattern, const std::function<std::string(std::string_view)>& transform)
{
    std::string glob;
    for (size_t i = 0; i < pattern.pieces.size(); ++i) {
        if (i > 0)
            glob += '*';
        glob += escapedForGlob(transform ? transform(pattern.pieces[i]) : pattern.pieces[i]);
    }
    return glob;
}

bool allWildcards(const Pattern& pattern)
{
    for (const auto& piece : pattern.pieces) {
        if (!piece.empty())
            return false;
    }
    return pattern.hasWildcards();
}

SqlCondition contentCondition(const Pattern& pattern, const Folding& folding)
{
    // Each term of the value must occur in the contents. A term is found inside longer indexed
    // terms unless it stands at an unstarred end of the value: "tax*" wants terms starting with tax.
    std::vector<std::string> terms;
    std::vector<size_t> pieceOf;
    for (size_t i = 0; i < pattern.pieces.size(); ++i) {
        for (auto& term : folding.contentTerms(pattern.pieces[i])) {
            terms.push_back(std::move(term));
            pieceOf.push_back(i);
        }
    }
    if (terms.empty())
        return { allWildcards(pattern) ? "items.id IN (SELECT rowid FROM contents)" : "0", {} };

    bool anchoredStart = !pattern.pieces.front().empty();
    bool anchoredEnd = !pattern.pieces.back().empty();
    std::vector<SqlCondition> parts;
    for (size_t i = 0; i < terms.size(); ++i) {
        bool closedLeft = i == 0 && anchoredStart && pieceOf[i] == 0;
        bool closedRight = i + 1 == terms.size() && anchoredEnd && pieceOf[i] + 1 == pattern.pieces.size();
        std::string glob = (closedLeft ? "" : "*") + escapedForGlob(terms[i]) + (closedRight ? "" : "*");
        parts.push_back(globCondition("items.id IN (SELECT doc FROM contents_instance WHERE term IN "
                                      "(SELECT term FROM terms WHERE term GLOB ?))",
            std::move(glob)));
    }
    return joined(std::move(parts), " AND ", "1");
}

SqlCondition comparisonCondition(const Comparison& comparison, const Folding& folding)
{
    const std::string& attribute = comparison.attribute;
    SqlCondition condition;
    if (attribute == "kMDItemTextContent") {
        condition = contentCondition(comparison.value, folding);
    } else if (attribute == "kMDItemFSName") {
        // Names are stored folded only: the comparison ignores case and diacritics with or without c and d.
        // No name holds a NUL byte, and SQLite would read a pattern only up to one.
        std::string glob = globOf(comparison.value, folding.foldName);
        condition = glob.find('\0') != std::string::npos ? SqlCondition { "0", {} } : globCondition("items.folded_name GLOB ?", std::move(glob));
    } else if (attribute == "kMDItemContentTypeTree") {
        condition = globCondition("items.type IN (SELECT type FROM conformance WHERE ancestor GLOB ?)", globOf(comparison.value, {}));
    } else if (attribute == "kMDItemPath") {
        condition = globCondition("CAST(items.path AS TEXT) GLOB ?", globOf(comparison.value, {}));
    } else {
        condition = { "0", {} };
    }
    if (comparison.negated)
        condition.sql = "NOT (" + condition.sql + ")";
    return condition;
}

}

SqlCondition sqlCondition(const QueryNode& query, const Folding& folding)
{
    if (query.kind == QueryNode::Kind::Comparison)
        return comparisonCondition(query.comparison, folding);
    std::vector<SqlCondition> parts;
    for (const auto& child : query.children)
        parts.push_back(sqlCondition(child, folding));
    bool all = query.kind == QueryNode::Kind::All;
    return joined(std::move(parts), all ? " AND " : " OR ", all ? "1" : "0");
}

}
