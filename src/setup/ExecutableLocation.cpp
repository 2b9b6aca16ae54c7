#include "setup/ExecutableLocation.h"

#include "base/Paths.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace nearkit::ClientSetup {

namespace {

bool isBelow(std::string_view path, std::string_view folder)
{
    while (folder.size() > 1 && folder.ends_with('/'))
        folder.remove_suffix(1);
    return folder.starts_with('/') && path.size() > folder.size() && path.starts_with(folder) && (folder == "/" || path[folder.size()] == '/');
}

}

std::optional<std::string> currentExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer || buffer[0] != '/')
        return std::nullopt;
    std::string path(buffer, size_t(length));
    // An executable replaced since it started (a package upgrade) reads as "… (deleted)"; the
    // path still starts Nearkit when the new copy is there.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) {
        path.resize(path.size() - kDeleted.size());
        if (!isExecutableFile(path))
            return std::nullopt;
    }
    return path;
}

bool wouldGoAway(std::string_view executable, std::string_view runtimeFolder)
{
    return isBelow(executable, "/tmp") || (!runtimeFolder.empty() && isBelow(executable, runtimeFolder));
}

bool wouldGoAway(std::string_view executable)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return wouldGoAway(executable, runtime ? runtime : "");
}

}
