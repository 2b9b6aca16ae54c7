#pragma once

#include "base/Result.h"
#include "search/FileIndex.h"
#include "search/WordQuery.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nearkit::search {

struct IndexHit {
    std::string path;
    std::optional<int64_t> modifiedNanoseconds;
};

// How much a word search may read before it changes its plan. The defaults suit indexes of any
// size; tests make them small to take every plan on a few files.
struct SearchBudget {
    // Newest items checked one by one before any word's items are gathered: enough when the
    // words are common.
    size_t probeRows = 48;
    // Terms and postings one word may read to gather its items, and entries a folder may read
    // to list its own; a word or folder that needs more is checked item by item instead.
    size_t postingsPerWord = 25000;
    // What fetching one candidate by its id costs, in rows of the newest-first index read in
    // order.
    size_t lookupCost = 5;
    // What reading one candidate's contents to check a word costs, in postings read.
    size_t contentsCost = 64;
    // Terms looked up in one full-text query.
    size_t termsPerQuery = 32;
};

// The newest items of `index` meeting the query of words, inside `scope` when given (the folder
// itself or anything below it), newest first, undated last, at most `limit`, by a plan that reads
// little: the newest items first, then the items of the words that are cheap to gather.
Result<std::vector<IndexHit>> findWords(
    FileIndex& index, const WordQuery& query, const std::optional<std::string>& scope, int64_t limit, const SearchBudget& budget = {});

}
