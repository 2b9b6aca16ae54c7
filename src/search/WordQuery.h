#pragma once

#include "search/QueryLanguage.h"
#include "search/QuerySql.h"

#include <optional>
#include <string>
#include <vector>

namespace nearkit::search {

// A word of the query: it holds for an item when the item's contents have every term of one of
// `contents` (any contents at all for an alternative without terms), or its folded name holds
// the texts of one of `names` in their order. An empty word holds for nothing.
struct WordGroup {
    std::vector<std::vector<std::string>> contents;   // each: index terms, each inside some indexed term
    std::vector<std::vector<std::string>> names;      // each: folded texts, apart or together, in this order

    friend bool operator==(const WordGroup&, const WordGroup&) = default;
};

// The shape of every query the search builds: words that must all hold, and content types the
// item must conform to (each a glob over the conformance tree's ancestors).
struct WordQuery {
    std::vector<WordGroup> words;
    std::vector<std::string> typeGlobs;

    friend bool operator==(const WordQuery&, const WordQuery&) = default;
};

// The query as words, when it is a conjunction of content and name comparisons of the form
// "*value*" (alone or joined by ||; the value may hold more stars, or be stars alone) and content
// type comparisons, none negated: every query the search builds. It means exactly what
// sqlCondition(), the tests' oracle, makes of the same query. Nothing for any other query.
std::optional<WordQuery> wordQuery(const QueryNode& query, const Folding& folding);

}
