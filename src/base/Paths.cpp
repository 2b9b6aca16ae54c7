#include "base/Paths.h"

#include "base/Text.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nearkit {

namespace {

std::optional<std::string> passwordHome(const char* user)
{
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    int status
        = user ? getpwnam_r(user, &entry, buffer.data(), buffer.size(), &found) : getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (status != 0 || !found || !found->pw_dir)
        return std::nullopt;
    return std::string(found->pw_dir);
}

std::string environmentFolder(const char* variable, const char* fallbackUnderHome)
{
    const char* value = std::getenv(variable);
    // XDG base directories ignore relative values.
    if (value && value[0] == '/')
        return value;
    return homeFolder() + "/" + fallbackUnderHome;
}

}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    return passwordHome(nullptr).value_or("/");
}

std::string expandTilde(std::string_view path)
{
    if (path.empty() || path.front() != '~')
        return std::string(path);
    size_t slash = path.find('/');
    std::string_view user = path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    std::string home;
    if (user.empty()) {
        home = homeFolder();
    } else {
        auto found = passwordHome(std::string(user).c_str());
        if (!found)
            return std::string(path);
        home = *found;
    }
    if (!home.empty() && home.back() == '/' && !rest.empty())
        home.pop_back();
    return home + std::string(rest);
}

std::string withoutDotSegments(std::string_view path)
{
    std::vector<std::string_view> segments;
    std::string_view rest(path);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string result;
    for (auto segment : segments) {
        result += '/';
        result.append(segment);
    }
    return result.empty() ? "/" : result;
}

std::string standardizedPath(std::string_view input)
{
    std::string path = expandTilde(input);
    if (path.empty() || path.front() != '/') {
        std::vector<char> buffer(4096);
        std::string current = getcwd(buffer.data(), buffer.size()) ? buffer.data() : "/";
        path = current + "/" + path;
    }
    return withoutDotSegments(path);
}

std::optional<std::string> resolvedPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

std::string lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

std::string parentFolder(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string pathExtension(std::string_view path)
{
    std::string name = lastPathComponent(path);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return name.substr(dot + 1);
}

std::string lowercasedExtension(std::string_view path)
{
    return asciiLowercased(pathExtension(path));
}

FileKind fileKind(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return FileKind::Missing;
    return S_ISDIR(info.st_mode) ? FileKind::Folder : FileKind::File;
}

std::optional<uint64_t> fileSize(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

bool isExecutableFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string configHome()
{
    return environmentFolder("XDG_CONFIG_HOME", ".config");
}
std::string cacheHome()
{
    return environmentFolder("XDG_CACHE_HOME", ".cache");
}
std::string dataHome()
{
    return environmentFolder("XDG_DATA_HOME", ".local/share");
}

bool makeFolders(const std::string& path)
{
    if (fileKind(path) == FileKind::Folder)
        return true;
    std::string parent = parentFolder(path);
    if (parent != path && !makeFolders(parent))
        return false;
    if (mkdir(path.c_str(), 0700) == 0) {
        // The umask may have taken bits we need (0200 would leave a folder we cannot write).
        restrictMode(path, 0700);
        return true;
    }
    return errno == EEXIST && fileKind(path) == FileKind::Folder;
}

bool makePrivateFolder(const std::string& path)
{
    if (!makeFolders(path))
        return false;
    restrictMode(path, 0700);
    return true;
}

void restrictMode(const std::string& path, unsigned mode)
{
    // By path, never through a descriptor: closing a descriptor of a database file would drop
    // the locks that the process's open connections hold on it.
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 07777) == mode)
        return;
    (void)chmod(path.c_str(), mode);
}

}
