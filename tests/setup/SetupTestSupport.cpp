#include "setup/SetupTestSupport.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include "base/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>

namespace nearkit::test {

void writeExecutable(const std::string& path, std::string_view contents)
{
    makeFolders(parentFolder(path));
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(contents.data(), static_cast<std::streamsize>(contents.size()));
    chmod(path.c_str(), 0755);
}

std::string shellQuoted(std::string_view text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::vector<std::string> folderListing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

ScopedEnvironment::ScopedEnvironment(std::map<std::string, std::optional<std::string>> changes)
{
    for (auto& [name, value] : changes) {
        const char* old = std::getenv(name.c_str());
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (auto& [name, value] : m_saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

std::map<std::string, std::optional<std::string>> homeEnvironment(const std::string& home)
{
    return {
        { "HOME", home },
        { "XDG_CONFIG_HOME", home + "/.config" },
        { "XDG_CACHE_HOME", home + "/.cache" },
        { "XDG_DATA_HOME", home + "/.local/share" },
        { "XDG_STATE_HOME", home + "/.local/state" },
    };
}

ProcessRun runProcess(std::vector<std::string> arguments, std::map<std::string, std::string> environment)
{
    ChildProcess child(std::move(arguments), std::move(environment));
    child.closeInput();
    ProcessRun run;
    run.output = child.readRemaining(120s);
    run.status = child.wait(10s);
    run.error = child.standardError();
    return run;
}

std::string registrationHelper()
{
    return REGISTRATION_HELPER;
}

std::optional<std::string> onPath(std::string_view name)
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + std::string(name);
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

}
