#pragma once

#include "base/Result.h"
#include "base/Time.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace nearkit::mcp {

struct ExtractTextRequest {
    std::string path;                   // as the AI app wrote it
    std::optional<std::string> pages;   // nothing: all pages
    SteadyClock::time_point start;      // taken before any argument was read
};

struct SearchFilesRequest {
    std::string query;
    std::optional<std::string> folder;
    std::optional<std::string> kind;
    int64_t limit = 20;                 // not clamped: the search does that
};

// The blocking work behind each tool: given checked arguments, it yields the text the AI app
// receives or a failure whose description is the sentence to show. Runs on a worker thread;
// work that can take long looks at the stop token and fails with Error::cancellation().
struct ToolEngines {
    std::function<Result<std::string>(const ExtractTextRequest&, std::stop_token)> extractText;
    std::function<Result<std::string>(const std::string& path, std::stop_token)> pdfInfo;
    std::function<Result<std::string>(const SearchFilesRequest&, std::stop_token)> searchFiles;

    // The engines of this build.
    static ToolEngines standard();
};

}
