#include "base/Subprocess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nearkit {

namespace {

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
public:
    explicit SpawnSetup(int pipeWriter)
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
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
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

}

Result<SubprocessOutput> runCollectingOutput(const std::string& executable, const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& environment)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return fail(Error { std::strerror(errno) });
    int reader = aboveStandardStreams(ends[0]);
    int writer = aboveStandardStreams(ends[1]);
    if (reader < 0 || writer < 0) {
        int code = errno;
        if (reader >= 0) close(reader);
        if (writer >= 0) close(writer);
        return fail(Error { std::strerror(code) });
    }

    std::vector<std::string> argumentTexts { executable };
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = environment;
    auto argv = nullTerminated(argumentTexts);
    auto envp = nullTerminated(environmentTexts);

    pid_t child = -1;
    int started;
    {
        SpawnSetup setup(writer);
        started = posix_spawn(&child, executable.c_str(), setup.actions(), setup.attributes(), argv.data(), envp.data());
    }
    close(writer);
    if (started != 0) {
        close(reader);
        return fail(Error { std::strerror(started) });
    }

    SubprocessOutput result { {}, 0 };
    char buffer[65536];
    for (;;) {
        ssize_t count = read(reader, buffer, sizeof buffer);
        if (count > 0)
            result.output.append(buffer, static_cast<size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(reader);

    int status = 0;
    pid_t waited;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) { }
    if (waited != child)
        result.exitStatus = -1;   // reaped by someone else (SIGCHLD ignored): the outcome is unknown
    else
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}
