#include "ui/ExecutableLocation.h"

#include <climits>
#include <unistd.h>

namespace nearkit::ui {

std::string currentExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return kExecutableFallbackPath;
    return std::string(buffer, size_t(length));
}

bool needsMoveToApplications(const std::string& executable)
{
    return executable.starts_with("/Volumes/") || executable.find("/AppTranslocation/") != std::string::npos;
}

}
