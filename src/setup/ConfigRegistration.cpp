#include "setup/ClientSetup.h"

#include "base/AtomicFile.h"
#include "base/FileContents.h"
#include "base/Paths.h"
#include "base/Text.h"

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

Json serverEntry(const std::string& executable)
{
    Json entry = Json::object();
    entry["command"] = executable;
    entry["args"] = Json::array({ "--mcp" });
    return entry;
}

Json mergedServers(Json current, const std::string& executable)
{
    if (!current.is_object())
        current = Json::object();
    current[std::string(serverKey)] = serverEntry(executable);
    return current;
}

nearkit::Result<Ok, Failure> writeConfig(const std::string& path, const std::string& executable)
{
    // The folder is made before the file is read, not after, because the lock lives on it.
    // Nothing changes by that: where the folder is missing, so is the file.
    std::string folder = parentFolder(path);
    if (!makeFolders(folder))
        return fail(Failure::writeFailed(path));
    FolderLock lock(folder);

    Json config = Json::object();
    auto contents = readRegularFile(path);
    if (!contents && contents.error() == ReadFailure::Unreadable)
        return fail(Failure::badConfig(path));
    if (contents && !contents->empty()) {
        auto parsed = parseStrictJson(*contents);
        if (!parsed || !parsed->is_object())
            return fail(Failure::badConfig(path));
        config = std::move(*parsed);
        // Made once, before the first change, and never replaced; a failure costs only the backup.
        (void)writeFileAtomically(folder + "/" + lastPathComponent(path) + std::string(kBackupSuffix), *contents,
                                  IfExists::Keep, permissionsOf(path));
    }

    Json servers;
    if (auto found = config.find("mcpServers"); found != config.end())
        servers = std::move(*found);
    config["mcpServers"] = mergedServers(std::move(servers), executable);

    // A path that is not UTF-8 cannot be written into JSON without changing it, and a changed
    // command would not start Nearkit.
    if (!isValidUtf8(executable))
        return fail(Failure::writeFailed(path));
    if (!writeFileAtomically(path, prettySortedJson(config) + "\n"))
        return fail(Failure::writeFailed(path));
    return Ok {};
}

}
