#pragma once

#include "mcp/ToolEngines.h"

namespace nearkit::app {

inline constexpr const char* kEnginesModuleName = "nearkit-engines.so";

// The standard engines, loaded from the engine module at the first tool call that needs them
// (on a worker thread, once for the process). Until then a server process has loaded none of the
// PDF, OCR, document or search libraries. A module that cannot be loaded fails each call with a
// sentence that says so.
mcp::EngineSource lazilyLoadedEngines();

// Gives the loaded engines until `deadline` to write what they queued (pages recognised for the
// last answers); nothing to do when they were never loaded.
void finishLoadedEngines(SteadyClock::time_point deadline);

}

// The module's entry point, looked up by name: fills `engines` with the standard engines.
extern "C" void nearkit_standard_engines(nearkit::mcp::ToolEngines* engines);
extern "C" void nearkit_finish_engines(int64_t steadyDeadlineNanoseconds);
