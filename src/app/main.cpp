#include "app/Commands.h"
#include "app/Engines.h"
#include "base/ProcessMemory.h"
#include "mcp/ServerMode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Before any thread exists: both modes may recognise scanned pages on several threads.
    nearkit::returnLargeBlocksToTheSystem();
    // The executable's own path counts too: any argument that is exactly "--mcp" selects server mode.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mcp") == 0) {
            // The OCR library parallelises each page with OpenMP, which gains nothing per page but,
            // with several pages recognised at once, starts a team per page on every core and runs
            // three times slower. OpenMP reads its limit when it is loaded, which here is with the
            // engine module, after this line and before any thread exists that could read the
            // environment at the same time.
            ::setenv("OMP_THREAD_LIMIT", "1", 1);
            nearkit::mcp::runServerMode(nearkit::app::lazilyLoadedEngines(), nearkit::app::finishLoadedEngines);
        }
    }
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    auto invocation = nearkit::app::parseCommandLine(arguments);
    if (!invocation) {
        std::fprintf(stderr, "%s\n", invocation.error().message.c_str());
        return nearkit::app::kUsageErrorStatus;
    }
    return nearkit::app::runCommand(*invocation, argc, argv);
}
