#include "app/MenuBarApp.h"

#include "app/Modules.h"

#include <cstdio>

namespace nearkit::app {

int runMenuBarApp(int& argc, char** argv)
{
#ifdef NEARKIT_SERVER_ONLY
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "This build of Nearkit has no tray app; connect your AI apps with \"nearkit setup\".\n");
    return 1;
#else
    auto entry = loadModuleEntry(kMenuBarModuleName, "nearkit_run_menu_bar", "tray app");
    if (!entry) {
        std::fprintf(stderr, "%s\n", entry.error().description.c_str());
        return 1;
    }
    return reinterpret_cast<decltype(&nearkit_run_menu_bar)>(*entry)(&argc, argv);
#endif
}

}
