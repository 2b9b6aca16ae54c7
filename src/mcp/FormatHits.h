#pragma once

#include "search/FileSearch.h"

#include <string>
#include <string_view>
#include <vector>

namespace nearkit::mcp {

// The answer text of local_search_files: one line per hit in the given order, or a sentence
// naming the query (unchanged) when nothing was found; then the search's note, when it has one.
std::string formatHits(const std::vector<FileSearch::Hit>& hits, std::string_view query, std::string_view note = {});

}
