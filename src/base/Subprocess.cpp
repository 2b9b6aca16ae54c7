#include "base/Subprocess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nearkit {

namespace {

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
public:
    SpawnSetup(int pipeWriter, bool ownProcessGroup)
    {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&m_actions, pipeWriter, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&m_actions, pipeWriter, STDERR_FILENO);

        // The child starts with default signal handling and nothing blocked, whatever this
        // process ignores (a server ignores SIGPIPE).
        posix_spawnattr_init(&m_attributes);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (ownProcessGroup) {
            posix_spawnattr_setpgroup(&m_attributes, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&m_attributes, flags);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &m_actions; }
    const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

std::vector<char*> nullTerminated(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The pipe's write end must not be 0, 1 or 2 already, or dup2 onto itself would keep it
// close-on-exec and the child would start without its output.
int aboveStandardStreams(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

// Reads the pipe to its end, or until the deadline passes. False when time ran out.
bool readToEnd(int reader, std::string& output, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    char buffer[65536];
    for (;;) {
        if (deadline) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd waiting { reader, POLLIN, 0 };
            int ready = poll(&waiting, 1, static_cast<int>(std::min<int64_t>(left.count() + 1, INT32_MAX)));
            if (ready < 0 && errno != EINTR)
                return false;   // cannot wait within the limit: end the child as if time ran out
            if (ready <= 0)
                continue;
        }
        ssize_t count = read(reader, buffer, sizeof buffer);
        if (count > 0)
            output.append(buffer, static_cast<size_t>(count));
        else if (count == 0 || errno != EINTR)
            return true;
    }
}

}

Result<SubprocessOutput> runCollectingOutput(const std::string& executable, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment, std::optional<std::chrono::milliseconds> timeLimit)
{
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeLimit)
        deadline = std::chrono::steady_clock::now() + *timeLimit;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return fail(Error::fromErrno(errno));
    int reader = aboveStandardStreams(ends[0]);
    int writer = aboveStandardStreams(ends[1]);
    if (reader < 0 || writer < 0) {
        int code = errno;
        if (reader >= 0)
            close(reader);
        if (writer >= 0)
            close(writer);
        return fail(Error::fromErrno(code));
    }

    std::vector<std::string> argumentTexts { executable };
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = environment;
    auto argv = nullTerminated(argumentTexts);
    auto envp = nullTerminated(environmentTexts);

    pid_t child = -1;
    int started;
    {
        SpawnSetup setup(writer, timeLimit.has_value());
        started = posix_spawn(&child, executable.c_str(), setup.actions(), setup.attributes(), argv.data(), envp.data());
    }
    close(writer);
    if (started != 0) {
        close(reader);
        return fail(Error::fromErrno(started));
    }

    SubprocessOutput result { {}, 0 };
    bool ended = readToEnd(reader, result.output, deadline);
    close(reader);
    int status = 0;
    pid_t waited;
    if (!ended) {
        // The whole group: a child that hangs often waits on one it started, which holds the pipe.
        kill(-child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
        return fail(Error::fromErrno(ETIMEDOUT));
    }

    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) { }
    if (waited != child)
        result.exitStatus = -1;   // reaped by someone else (SIGCHLD ignored): the outcome is unknown
    else
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}
