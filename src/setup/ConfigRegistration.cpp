#include "setup/ClientSetup.h"

#include "base/AtomicFile.h"
#include "base/FileContents.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "wrap/toml/TomlDocument.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nearkit::ClientSetup {

namespace {

constexpr std::string_view kBackupSuffix = ".before-tarsel-nearkit";

// Makes registrations of the same file from several Nearkit processes take turns, so that
// none of them reads the file while another is between reading and replacing it. The lock is
// held on the folder: the file itself is replaced, so a lock on it would guard the old copy.
// A folder that cannot be opened goes unlocked; the atomic replace still keeps the file whole.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : m_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0) {
            while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            close(m_fd);   // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

unsigned permissionsOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0600;
}

}

Json serverEntry(const std::string& executable, ConfigFormat format)
{
    Json entry = Json::object();
    if (format == ConfigFormat::vsCodeJson)
        entry["type"] = "stdio";
    entry["command"] = executable;
    entry["args"] = Json::array({ "--mcp" });
    return entry;
}

Json mergedServers(Json current, const std::string& executable, ConfigFormat format)
{
    if (!current.is_object())
        current = Json::object();
    current[std::string(serverKey)] = serverEntry(executable, format);
    return current;
}

namespace {

// The new contents of a well-formed (or empty) configuration, or nothing when the old one is
// not of the client's format.
std::optional<std::string> rewritten(std::string_view contents, const std::string& executable, ConfigFormat format)
{
    if (format == ConfigFormat::codexToml) {
        if (!toml::Document::parse(contents))
            return std::nullopt;
        if (!isValidUtf8(executable))
            return std::string();   // never written: the caller refuses such a path
        return withCodexServer(contents, executable);
    }
    Json config = Json::object();
    if (!contents.empty()) {
        auto parsed = parseStrictJson(contents);
        if (!parsed || !parsed->is_object())
            return std::nullopt;
        config = std::move(*parsed);
    }
    std::string key = format == ConfigFormat::vsCodeJson ? "servers" : "mcpServers";
    Json servers;
    if (auto found = config.find(key); found != config.end())
        servers = std::move(*found);
    config[key] = mergedServers(std::move(servers), executable, format);
    return prettySortedJson(config) + "\n";
}

// The configuration without Nearkit's entry, or nothing when it is not of the client's format.
std::optional<std::string> withoutEntry(std::string_view contents, ConfigFormat format)
{
    if (format == ConfigFormat::codexToml) {
        if (!toml::Document::parse(contents))
            return std::nullopt;
        return withoutCodexServer(contents);
    }
    if (contents.empty())
        return std::string();
    auto config = parseStrictJson(contents);
    if (!config || !config->is_object())
        return std::nullopt;
    auto servers = config->find(format == ConfigFormat::vsCodeJson ? "servers" : "mcpServers");
    if (servers == config->end() || !servers->is_object() || !servers->contains(serverKey))
        return std::string(contents);
    servers->erase(std::string(serverKey));
    return prettySortedJson(*config) + "\n";
}

// Reads the configuration at `path` under the folder's lock, and replaces it with what `edit`
// makes of it (nothing: not of the client's format), keeping a one-time backup of the old text.
// An edit that changes nothing writes nothing.
template<typename Edit>
nearkit::Result<Ok, Failure> editConfig(const std::string& path, Edit edit)
{
    // The folder is made before the file is read, not after, because the lock lives on it.
    // Nothing changes by that: where the folder is missing, so is the file.
    std::string folder = parentFolder(path);
    if (!makeFolders(folder))
        return fail(Failure::writeFailed(path));
    FolderLock lock(folder);

    auto contents = readRegularFile(path);
    if (!contents && contents.error() == ReadFailure::Unreadable)
        return fail(Failure::badConfig(path));
    std::string old = contents ? std::move(*contents) : std::string();
    std::optional<std::string> updated = edit(old);
    if (!updated)
        return fail(Failure::badConfig(path));
    if (*updated == old && contents)
        return Ok {};
    if (!old.empty()) {
        // Made once, before the first change, and never replaced; a failure costs only the backup.
        (void)writeFileAtomically(folder + "/" + lastPathComponent(path) + std::string(kBackupSuffix), old,
                                  IfExists::Keep, permissionsOf(path));
    }
    if (!writeFileAtomically(path, *updated))
        return fail(Failure::writeFailed(path));
    return Ok {};
}

}

nearkit::Result<Ok, Failure> writeConfig(const std::string& path, const std::string& executable, ConfigFormat format)
{
    // A path that is not UTF-8 cannot be written into JSON or TOML without changing it, and a
    // changed command would not start Nearkit.
    if (!isValidUtf8(executable))
        return fail(Failure::writeFailed(path));
    return editConfig(path, [&](std::string_view old) { return rewritten(old, executable, format); });
}

nearkit::Result<Ok, Failure> removeFromConfig(const std::string& path, ConfigFormat format)
{
    if (fileKind(path) == FileKind::Missing)
        return Ok {};
    return editConfig(path, [&](std::string_view old) { return withoutEntry(old, format); });
}

}
