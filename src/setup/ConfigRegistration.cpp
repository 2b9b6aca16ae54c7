#include "setup/ClientSetup.h"

#include "base/AtomicFile.h"
#include "base/FileContents.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "setup/JsoncEdit.h"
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
    explicit FolderLock(const std::string& folder) : m_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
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

// The entry as the app's documentation writes it: "type" first, then "command" and "args".
jsonc::OrderedJson orderedServerEntry(const std::string& executable, ConfigFormat format)
{
    jsonc::OrderedJson entry = jsonc::OrderedJson::object();
    if (format == ConfigFormat::vsCodeJson)
        entry["type"] = "stdio";
    entry["command"] = executable;
    entry["args"] = jsonc::OrderedJson::array({ "--mcp" });
    return entry;
}

std::optional<Json> strictObject(std::string_view contents)
{
    if (contents.empty())
        return Json::object();
    auto parsed = parseStrictJson(contents);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

// The new contents of a well-formed (or empty) configuration with our entry, or nothing when the
// old one is not of the client's format.
std::optional<std::string> withEntry(std::string_view contents, const std::string& executable, ConfigFormat format)
{
    switch (configSyntax(format)) {
    case ConfigSyntax::toml:
        if (!toml::Document::parse(contents))
            return std::nullopt;
        return withCodexServer(contents, executable);
    case ConfigSyntax::jsonWithComments: return jsonc::withMember(contents, serversKey(format), serverKey, orderedServerEntry(executable, format));
    case ConfigSyntax::strictJson: break;
    }
    auto config = strictObject(contents);
    if (!config)
        return std::nullopt;
    std::string key(serversKey(format));
    Json servers;
    if (auto found = config->find(key); found != config->end())
        servers = std::move(*found);
    (*config)[key] = mergedServers(std::move(servers), executable, format);
    return prettySortedJson(*config) + "\n";
}

// The same without our entry; the contents unchanged when they hold none.
std::optional<std::string> withoutEntry(std::string_view contents, ConfigFormat format)
{
    switch (configSyntax(format)) {
    case ConfigSyntax::toml: return withoutCodexServer(contents);
    case ConfigSyntax::jsonWithComments: return jsonc::withoutMember(contents, serversKey(format), serverKey);
    case ConfigSyntax::strictJson: break;
    }
    auto config = strictObject(contents);
    if (!config)
        return std::nullopt;
    auto servers = config->find(std::string(serversKey(format)));
    if (servers == config->end() || !servers->is_object() || !servers->contains(std::string(serverKey)))
        return std::string(contents);
    servers->erase(std::string(serverKey));
    return prettySortedJson(*config) + "\n";
}

// Whether the file refuses us: a user who made it read-only does not want it replaced, although
// the folder would let us. A missing file refuses nothing.
bool refusesWriting(const std::string& path)
{
    return access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
}

enum class IfMissing { create, leave };

// Reads the configuration, has `edit` make its new contents (nothing: it is not of its format),
// and replaces it with them unless they are the same. True when the file was replaced.
template<typename Edit>
nearkit::Result<bool, Failure> rewriteConfig(const std::string& path, IfMissing ifMissing, Edit edit)
{
    std::string folder = parentFolder(path);
    if (ifMissing == IfMissing::leave && fileKind(folder) == FileKind::Missing)
        return false;
    // The folder is made before the file is read, not after, because the lock lives on it.
    // Nothing changes by that: where the folder is missing, so is the file.
    if (!makeFolders(folder))
        return fail(Failure::writeFailed(path));
    FolderLock lock(folder);

    auto contents = readRegularFile(path);
    if (!contents && contents.error() == ReadFailure::Unreadable)
        return fail(Failure::badConfig(path));
    if (!contents && ifMissing == IfMissing::leave)
        return false;
    std::string old = contents ? std::move(*contents) : std::string();
    std::optional<std::string> updated = edit(old);
    if (!updated)
        return fail(Failure::badConfig(path));
    if (contents && *updated == old)
        return false;
    if (refusesWriting(path))
        return fail(Failure::writeFailed(path));
    if (!old.empty()) {
        // Made once, before the first change, and never replaced; a failure costs only the backup.
        (void)writeFileAtomically(folder + "/" + lastPathComponent(path) + std::string(kBackupSuffix), old, IfExists::Keep, permissionsOf(path));
    }
    if (!writeFileAtomically(path, *updated))
        return fail(Failure::writeFailed(path));
    return true;
}

}

nearkit::Result<Ok, Failure> writeConfig(const std::string& path, const std::string& executable, ConfigFormat format)
{
    // A path that is not UTF-8 cannot be written into JSON or TOML without changing it, and a
    // changed command would not start Nearkit.
    if (!isValidUtf8(executable))
        return fail(Failure::writeFailed(path));
    TRY(rewriteConfig(path, IfMissing::create, [&](std::string_view contents) { return withEntry(contents, executable, format); }));
    return Ok {};
}

nearkit::Result<Removal, Failure> removeFromConfig(const std::string& path, ConfigFormat format)
{
    bool removed = TRY(rewriteConfig(path, IfMissing::leave, [&](std::string_view contents) { return withoutEntry(contents, format); }));
    return removed ? Removal::removed : Removal::wasNotThere;
}

}
