#pragma once

#include "base/Result.h"
#include "base/Time.h"

#include <cstdint>
#include <functional>
#include <memory>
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
    int64_t limit = 20;   // not clamped: the search does that
};

// How many matching pages a search of one file lists: by default, and at most.
inline constexpr int64_t kDefaultFindLimit = 20;
inline constexpr int64_t kMaxFindLimit = 100;

struct FindInFileRequest {
    std::string path;                    // as the AI app wrote it
    std::string query;                   // likewise: words that must all be on a page
    std::optional<std::string> pages;    // nothing: all pages
    int64_t limit = kDefaultFindLimit;   // pages listed, within 1 and kMaxFindLimit
};

// The engine of one tool: given checked arguments, it yields the text the AI app receives or a
// failure whose description is the sentence to show. Runs on a worker thread; work that can take
// long looks at the stop token and fails with Error::cancellation().
template<typename Request>
using ToolEngine = std::function<Result<std::string>(const Request&, std::stop_token)>;

// The blocking work behind each tool, one member per row of the tool table.
struct ToolEngines {
    ToolEngine<ExtractTextRequest> extractText;
    ToolEngine<std::string> pdfInfo;   // the path as the AI app wrote it
    ToolEngine<SearchFilesRequest> searchFiles;
    ToolEngine<FindInFileRequest> findInFile;

    // The engines of this build.
    static ToolEngines standard();
};

// Where a server finds its engines when a call needs them: engines at hand, or engines loaded at
// the first call and kept for the process. Any thread; a load that failed fails every call with
// its error.
class EngineSource {
public:
    // Implicit, so that engines at hand can be passed wherever a source is asked for.
    EngineSource(ToolEngines engines);
    // `load` runs once, on the thread of the first call that asks.
    static EngineSource loadedAtFirstUse(std::function<Result<ToolEngines>()> load);

    const Result<ToolEngines>& engines() const;

private:
    struct State;
    explicit EngineSource(std::shared_ptr<State> state) : m_state(std::move(state)) { }
    std::shared_ptr<State> m_state;
};

}
