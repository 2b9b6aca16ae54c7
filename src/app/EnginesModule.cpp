#include "app/Engines.h"

extern "C" __attribute__((visibility("default"))) void nearkit_standard_engines(nearkit::mcp::ToolEngines* engines)
{
    *engines = nearkit::mcp::ToolEngines::standard();
}
