#pragma once

#include "search/QueryLanguage.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::search {

// A condition over the `items` table of the index: SQL text in which every value is a `?`
// parameter, and the texts to bind to them in order. Nothing of the query is ever part of `sql`.
struct SqlCondition {
    std::string sql;
    std::vector<std::string> parameters;
};

// How query values are brought into the index's stored forms.
struct Folding {
    // The index terms of a text, in order (the FTS tokenizer's folding).
    std::function<std::vector<std::string>(std::string_view)> contentTerms;
    // The folded form of a name (case and diacritics removed, punctuation kept).
    std::function<std::string(std::string_view)> foldName;
};

// SQLite refuses longer GLOB patterns. No name or indexed word is anywhere near that long,
// so a value beyond it simply matches nothing.
inline constexpr size_t kMaxGlobBytes = 50000;

// A GLOB pattern that matches exactly `literal`: the GLOB specials `*`, `?` and `[` are bracketed.
std::string escapedForGlob(std::string_view literal);

// The condition of a parsed query. Attribute meanings:
// - kMDItemTextContent: every term the value yields occurs as (part of) an indexed term of the
//   contents; a value that yields no term matches only when it is all wildcards;
// - kMDItemFSName: the folded name matches the value's glob;
// - kMDItemContentTypeTree: the item's type conforms to a type matching the value;
// - kMDItemPath: the path matches the value's glob;
// - any other attribute matches nothing.
SqlCondition sqlCondition(const QueryNode& query, const Folding& folding);

}
