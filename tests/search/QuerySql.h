#pragma once

#include "search/QueryLanguage.h"
#include "search/WordQuery.h"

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

// The condition of a parsed query. Attribute meanings:
// - kMDItemTextContent: every term the value yields occurs as (part of) an indexed term of the
//   contents; a value that yields no term matches only when it is all wildcards;
// - kMDItemFSName: the folded name matches the value's glob;
// - kMDItemContentTypeTree: the item's type conforms to a type matching the value;
// - kMDItemPath: the path matches the value's glob;
// - any other attribute matches nothing.
SqlCondition sqlCondition(const QueryNode& query, const Folding& folding);

}
