#include "mcp/FormatHits.h"

namespace nearkit::mcp {

std::string formatHits(const std::vector<FileSearch::Hit>& hits, std::string_view query, std::string_view note)
{
    std::string text = hits.empty() ? "No files found for \"" + std::string(query) + "\"." : std::string();
    for (const auto& hit : hits) {
        if (!text.empty())
            text += '\n';
        text += hit.path;
        // A size without a date is not shown: the line's parenthesis is about the date.
        if (hit.modified) {
            text += "  (modified " + iso8601(*hit.modified);
            text += hit.bytes ? ", " + std::to_string(*hit.bytes) + " bytes)" : ")";
        }
    }
    if (!note.empty())
        text += "\n" + std::string(note);
    return text;
}

}
