#pragma once

#include "search/FileIndex.h"
#include "search/QuerySql.h"
#include "search/WordSearch.h"

namespace nearkit::search {

// The tests' oracle for the word search: the newest items meeting the general SQL condition of a
// query, inside `scope` when given, newest first, undated last, at most `limit`. Reads every item
// it needs to, which the word search must never do, and gives the same hits.
Result<std::vector<IndexHit>> findBySql(FileIndex& index, const SqlCondition& condition, const std::optional<std::string>& scope, int64_t limit);

}
