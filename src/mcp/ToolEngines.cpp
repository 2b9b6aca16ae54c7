#include "mcp/ToolEngines.h"

#include "mcp/FormatHits.h"
#include "search/SpotlightSearch.h"

namespace nearkit::mcp {

namespace {

Error notYetAvailable(const char* tool)
{
    return Error { std::string(tool) + " is not available in this build yet." };
}

}

ToolEngines ToolEngines::standard()
{
    return {
        [](const ExtractTextRequest&, std::stop_token) -> Result<std::string> { return fail(notYetAvailable("local_extract_text")); },
        [](const std::string&, std::stop_token) -> Result<std::string> { return fail(notYetAvailable("local_pdf_info")); },
        [](const SearchFilesRequest& request, std::stop_token) -> Result<std::string> {
            return SpotlightSearch::search(request.query, request.folder, request.kind, request.limit)
                .map([&](std::vector<SpotlightSearch::Hit> hits) { return formatHits(hits, request.query); });
        },
    };
}

}
