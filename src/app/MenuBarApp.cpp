#include "app/MenuBarApp.h"

#include "base/Paths.h"

#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace nearkit::app {

namespace {

std::string executableFolder()
{
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return {};
    return parentFolder(std::string(buffer, size_t(length)));
}

}

int runMenuBarApp(int& argc, char** argv)
{
    std::string folder = executableFolder();
    for (const std::string& candidate : { folder + "/" + kMenuBarModuleName, folder + "/../lib/nearkit/" + kMenuBarModuleName }) {
        if (fileKind(candidate) != FileKind::File)
            continue;
        // Process-lifetime: never closed.
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::fprintf(stderr, "Nearkit's menu-bar app could not be loaded: %s\n", ::dlerror());
            return 1;
        }
        auto* run = reinterpret_cast<decltype(&nearkit_run_menu_bar)>(::dlsym(module, "nearkit_run_menu_bar"));
        if (!run) {
            std::fprintf(stderr, "Nearkit's menu-bar app could not be loaded: %s\n", ::dlerror());
            return 1;
        }
        return run(&argc, argv);
    }
    std::fprintf(stderr, "Nearkit's menu-bar app is missing (%s next to the nearkit executable); install Nearkit again.\n",
                 kMenuBarModuleName);
    return 1;
}

}
