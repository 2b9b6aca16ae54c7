#include "mcp/ToolEngines.h"

#include "extract/TextExtractor.h"
#include "mcp/ToolTexts.h"
#include "mcp/FormatHits.h"
#include "search/FileSearch.h"

namespace nearkit::mcp {

namespace {

constexpr TextExtractor::Budget kExtractionBudget { 40000, 40.0 };


// Counting and cutting a long answer happens here, on the worker, so the main executor only
// wraps the finished text.
Result<std::string> extractedText(const ExtractTextRequest& request, std::stop_token stop)
{
    return TextExtractor::extract(request.path, request.pages, TextExtractor::Ocr::Allowed, kExtractionBudget, std::move(stop))
        .map([&](TextExtractor::Result result) {
            return extractionHeader(result, request.start) + "\n" + shapeText(result);
        });
}

}

ToolEngines ToolEngines::standard()
{
    return {
        extractedText,
        [](const std::string& path, std::stop_token) { return pdfInfoJSON(path); },
        [](const SearchFilesRequest& request, std::stop_token) -> Result<std::string> {
            return FileSearch::search(request.query, request.folder, request.kind, request.limit)
                .map([&](const FileSearch::Answer& answer) { return formatHits(answer.hits, request.query, answer.note); });
        },
    };
}

}
