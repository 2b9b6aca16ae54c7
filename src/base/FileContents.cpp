#include "base/FileContents.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nearkit {

Result<std::string, ReadFailure> readFileContents(const std::string& path)
{
    // O_NONBLOCK: a pipe in place of the file must not hang the caller in open().
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(errno == ENOENT || errno == ENOTDIR ? ReadFailure::Missing : ReadFailure::Unreadable);
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return fail(ReadFailure::Unreadable);
    }
    std::string contents;
    contents.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return fail(ReadFailure::Unreadable);
        }
        contents.append(buffer, static_cast<size_t>(count));
    }
    close(fd);
    return contents;
}

}
