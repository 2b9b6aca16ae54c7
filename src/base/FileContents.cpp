#include "base/FileContents.h"

#include "base/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nearkit {

namespace {

// O_NONBLOCK keeps the open itself from waiting on a FIFO without a writer; the type check
// after it, on the descriptor we hold, cannot be raced by a rename.
Result<int, ReadFailure> openRegularFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(errno == ENOENT || errno == ENOTDIR ? ReadFailure::Missing : ReadFailure::Unreadable);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(ReadFailure::Unreadable);
    }
    return fd;
}

// Reads until `buffer` holds `limit` bytes or the file ends; returns the bytes read or -1.
ssize_t readInto(int fd, char* buffer, size_t limit)
{
    size_t filled = 0;
    while (filled < limit) {
        ssize_t n = ::read(fd, buffer + filled, limit - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        filled += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(filled);
}

}

Result<std::string, ReadFailure> readRegularFile(const std::string& path, size_t limit)
{
    auto opened = TRY(openRegularFile(path));
    FileDescriptor fd(opened);
    struct stat info;
    if (::fstat(fd.get(), &info) != 0)
        return fail(ReadFailure::Unreadable);
    size_t expected = static_cast<size_t>(info.st_size);
    if (expected > limit)
        return fail(ReadFailure::Unreadable);

    // One byte more than the size shows whether the file grew while we read it.
    std::string bytes;
    reserveLargeBuffer(bytes, expected + 1);
    bytes.resize(expected + 1);
    ssize_t got = readInto(fd.get(), bytes.data(), bytes.size());
    if (got < 0)
        return fail(ReadFailure::Unreadable);
    bytes.resize(static_cast<size_t>(got));
    if (static_cast<size_t>(got) > expected) {
        char chunk[65536];
        while (true) {
            ssize_t n = readInto(fd.get(), chunk, sizeof chunk);
            if (n < 0)
                return fail(ReadFailure::Unreadable);
            if (n == 0)
                break;
            if (bytes.size() + static_cast<size_t>(n) > limit)
                return fail(ReadFailure::Unreadable);
            bytes.append(chunk, static_cast<size_t>(n));
        }
    }
    return bytes;
}

void reserveLargeBuffer(std::string& buffer, size_t bytes)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    buffer.reserve(buffer.size() + bytes);
    if (buffer.capacity() < 4 * kHugePage)
        return;
    auto start = (reinterpret_cast<uintptr_t>(buffer.data()) + kHugePage - 1) & ~(kHugePage - 1);
    auto end = (reinterpret_cast<uintptr_t>(buffer.data()) + buffer.capacity()) & ~(kHugePage - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);   // only advice: failure is harmless
}

Result<std::string, ReadFailure> readFileStart(const std::string& path, size_t count)
{
    auto opened = TRY(openRegularFile(path));
    FileDescriptor fd(opened);
    std::string bytes(count, '\0');
    ssize_t got = readInto(fd.get(), bytes.data(), count);
    if (got < 0)
        return fail(ReadFailure::Unreadable);
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

}
