// Any text either is refused or becomes a condition whose every value is a parameter.
#include "search/QueryLanguage.h"
#include "search/QuerySql.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace nearkit::search;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parseQuery(text);
    if (!parsed)
        return 0;
    Folding folding {
        [](std::string_view value) { return std::vector<std::string> { std::string(value) }; },
        [](std::string_view name) { return std::string(name); },
    };
    SqlCondition condition = sqlCondition(*parsed, folding);
    if (static_cast<size_t>(std::count(condition.sql.begin(), condition.sql.end(), '?')) != condition.parameters.size())
        std::abort();
    if (condition.sql.find('"') != std::string::npos || condition.sql.find('\'') != std::string::npos)
        std::abort();   // no quoted text of the query may reach the SQL
    return 0;
}
