#include "app/Modules.h"

#include "base/Paths.h"

#include <climits>
#include <dlfcn.h>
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

Result<void*> loadModuleEntry(const char* fileName, const char* entryName, const char* what)
{
    std::string folder = executableFolder();
    for (const std::string& candidate : { folder + "/" + fileName, folder + "/../lib/nearkit/" + fileName }) {
        if (fileKind(candidate) != FileKind::File)
            continue;
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* entry = module ? ::dlsym(module, entryName) : nullptr;
        if (!entry)
            return fail(Error { std::string("Nearkit's ") + what + " could not be loaded: " + ::dlerror() });
        return entry;
    }
    return fail(Error { std::string("Nearkit's ") + what + " is missing (" + fileName + " next to the nearkit executable); install Nearkit again." });
}

}
