#include "app/Engines.h"
#include "app/MenuBarApp.h"
#include "base/ProcessMemory.h"
#include "mcp/ServerMode.h"

#include <cstdlib>
#include <cstring>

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
    return nearkit::app::runMenuBarApp(argc, argv);
}
