#include "mcp/ToolEngines.h"

#include "extract/TextExtractor.h"
#include "mcp/FindInFile.h"
#include "mcp/FormatHits.h"
#include "mcp/ToolTexts.h"
#include "search/FileSearch.h"

namespace nearkit::mcp {

namespace {

constexpr TextExtractor::Budget kExtractionBudget { 40000, 40.0 };
// A search reads every selected page within the same time. The text of the pages is held until
// they are searched, so the characters bound its memory (at most some 40 MB, about 2,500 dense
// pages); pages past them are named in the answer as not searched yet.
constexpr TextExtractor::Budget kFindBudget { 10'000'000, kExtractionBudget.seconds };

// Counting and cutting a long answer happens here, on the worker, so the main executor only
// wraps the finished text.
Result<std::string> extractedText(const ExtractTextRequest& request, std::stop_token stop)
{
    return TextExtractor::extract(request.path, request.pages, TextExtractor::Ocr::Allowed, kExtractionBudget, std::move(stop))
        .map([&](TextExtractor::Result result) { return extractionHeader(result, request.start) + "\n" + shapeText(result); });
}

// The file is read once, so the pages searched all come from one version of it, and through the
// extractor, so that whatever it refuses to read is refused here too. The whole selection is read
// before the answer, so its text layers are read on every core.
Result<std::string> foundPages(const FindInFileRequest& request, std::stop_token stop)
{
    auto finder = TRY(PageFinder::make(request.query));
    auto result = TRY(
        TextExtractor::extract(request.path, request.pages, TextExtractor::Ocr::Allowed, kFindBudget, std::move(stop), TextExtractor::Threads::All));
    return findInPages(result, finder, request.path, request.query, request.limit);
}

}

ToolEngines ToolEngines::standard()
{
    return {
        extractedText,
        [](const std::string& path, std::stop_token) { return pdfInfoJSON(path); },
        [](const SearchFilesRequest& request, std::stop_token) -> Result<std::string> {
            return FileSearch::search(request.query, request.folder, request.kind, request.limit).map([&](const FileSearch::Answer& answer) {
                return formatHits(answer.hits, request.query, answer.note);
            });
        },
        foundPages,
    };
}

}
