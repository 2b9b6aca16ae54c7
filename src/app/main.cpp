#include "mcp/ServerMode.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // The executable's own path counts too: any argument that is exactly "--mcp" selects server mode.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mcp") == 0)
            nearkit::mcp::runServerMode(nearkit::mcp::ToolEngines::standard());
    }
    std::puts("Nearkit is a tool server for AI apps: they start it as \"nearkit --mcp\"; the menu-bar app is not part of this build yet.");
    return 0;
}
