#pragma once

#include "mcp/ToolEngines.h"

namespace nearkit::mcp {

// Server mode: answers the AI app on standard input and output until input ends, then ends the
// process with status 0. Never returns. The calling thread becomes the main executor's thread.
// `finishWrites` is given a moment at the end to write what the engines have queued.
[[noreturn]] void runServerMode(EngineSource engines, std::function<void(SteadyClock::time_point deadline)> finishWrites = {});

}
