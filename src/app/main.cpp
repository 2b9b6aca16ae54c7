#include "app/MenuBarApp.h"
#include "mcp/ServerMode.h"

#include <cstring>

int main(int argc, char** argv)
{
    // The executable's own path counts too: any argument that is exactly "--mcp" selects server mode.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mcp") == 0)
            nearkit::mcp::runServerMode(nearkit::mcp::ToolEngines::standard());
    }
    return nearkit::app::runMenuBarApp(argc, argv);
}
