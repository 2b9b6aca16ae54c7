#include "app/MenuBarApp.h"
#include "mcp/ServerMode.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The OCR library parallelises each page with OpenMP, which gains nothing per page but, with
// several pages recognised at once, starts a team per page on every core and runs three times
// slower. OpenMP reads its thread limit only when the library is loaded, before main, so the
// server sets it and starts itself once more, with the same arguments, standard input and
// output. Should that fail, it runs on: slower with parallel pages, never wrong.
void restartWithOneThreadPerOcrJob(char** argv)
{
    const char* limit = std::getenv("OMP_THREAD_LIMIT");
    if (limit && std::strcmp(limit, "1") == 0)
        return;
    if (::setenv("OMP_THREAD_LIMIT", "1", 1) != 0)
        return;
    ::execv("/proc/self/exe", argv);
}

}

int main(int argc, char** argv)
{
    // The executable's own path counts too: any argument that is exactly "--mcp" selects server mode.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mcp") == 0) {
            restartWithOneThreadPerOcrJob(argv);
            nearkit::mcp::runServerMode(nearkit::mcp::ToolEngines::standard());
        }
    }
    return nearkit::app::runMenuBarApp(argc, argv);
}
