#pragma once

#include "base/Result.h"
#include "search/QueryLanguage.h"
#include "search/WordQuery.h"

#include <optional>
#include <string>
#include <string_view>

namespace nearkit::search {

// The AI app's words and kind written in the query language, for the oracle: each word a
// clause that its contents or its name hold it, then the kind's type. Fails as the search does
// ("Give a query…", "Unknown kind…").
Result<std::string> queryText(std::string_view query, const std::optional<std::string>& kind);

// The query as words, when it is a conjunction of content and name comparisons of the form
// "*value*" (alone or joined by ||; the value may hold more stars, or be stars alone) and content
// type comparisons, none negated: every query queryText() writes. It means exactly what
// sqlCondition() makes of the same query. Nothing for any other query.
std::optional<WordQuery> wordQuery(const QueryNode& query, const Folding& folding);

}
