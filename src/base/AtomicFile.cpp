#include "base/AtomicFile.h"

#include "base/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace nearkit {

namespace {

// Follows symbolic links from `path` to the file they end at, which need not exist yet.
Result<std::string> linkTarget(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size())
            return fail(Error::fromErrno(length < 0 ? errno : EAGAIN));
        target.resize(static_cast<size_t>(length));
        path = target.front() == '/' ? target : parentFolder(path) + "/" + target;
    }
    return fail(Error::fromErrno(ELOOP));
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Opens a new file of a name nobody else uses, next to `path`.
int createTemporaryNextTo(const std::string& path, unsigned permissions, std::string& temporaryPath)
{
    static thread_local std::mt19937_64 random { std::random_device {}() };
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = parentFolder(path) + "/." + lastPathComponent(path) + "." + std::to_string(random() % 1000000000000) + ".tmp";
        int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

Status<> systemFailure(const std::string& what, int code)
{
    return fail(Error::fromErrno(code, what));
}

}

Status<> writeFileAtomically(const std::string& path, std::string_view bytes, IfExists ifExists, unsigned newFilePermissions)
{
    std::string target = path;
    if (ifExists == IfExists::Replace) {
        auto resolved = linkTarget(path);
        if (!resolved)
            return fail(Error { path + ": " + resolved.error().description });
        target = std::move(resolved).value();
    }

    std::string temporary;
    int fd = createTemporaryNextTo(target, newFilePermissions, temporary);
    if (fd < 0)
        return systemFailure(target, errno);
    auto abandon = [&](int code) {
        close(fd);
        unlink(temporary.c_str());
        return systemFailure(target, code);
    };

    struct stat old;
    if (ifExists == IfExists::Replace && stat(target.c_str(), &old) == 0 && fchmod(fd, old.st_mode & 07777) != 0)
        return abandon(errno);
    if (!writeAll(fd, bytes) || fsync(fd) != 0)
        return abandon(errno);
    if (close(fd) != 0) {
        int code = errno;
        unlink(temporary.c_str());
        return systemFailure(target, code);
    }

    int placed = ifExists == IfExists::Replace ? rename(temporary.c_str(), target.c_str()) : link(temporary.c_str(), target.c_str());
    int code = errno;
    if (placed != 0 || ifExists == IfExists::Keep)
        unlink(temporary.c_str());
    if (placed != 0)
        return systemFailure(target, code);

    // Without this the rename itself may not survive a crash.
    int folder = open(parentFolder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return Ok {};
}

}
