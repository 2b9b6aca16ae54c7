#include "support/ChildProcess.h"

#include "support/TempFolder.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace nearkit::test {

namespace {


}

std::string nearkitExecutable()
{
    return binaryPath("nearkit");
}

ChildProcess::ChildProcess(std::vector<std::string> arguments, std::map<std::string, std::string> environment)
{
    std::signal(SIGPIPE, SIG_IGN);
    int input[2], output[2], error[2];
    if (pipe2(input, O_CLOEXEC) || pipe2(output, O_CLOEXEC) || pipe2(error, O_CLOEXEC))
        throw std::runtime_error("pipe failed");

    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        size_t equals = text.find('=');
        if (equals != std::string::npos)
            merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (auto& [key, value] : environment) {
        if (value.empty())
            merged.erase(key);
        else
            merged[key] = value;
    }
    std::vector<std::string> environmentTexts;
    for (auto& [key, value] : merged)
        environmentTexts.push_back(key + "=" + value);
    std::vector<char*> argv, envp;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto& text : environmentTexts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, error[1], 2);
    int status = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    close(error[1]);
    m_input = input[1];
    m_output = output[0];
    m_error = error[0];
    m_reader.setDescriptor(m_output);
    if (status != 0)
        throw std::runtime_error("posix_spawn failed for " + arguments.front());
}

ChildProcess::~ChildProcess()
{
    if (!m_status && m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    for (int fd : { m_input, m_output, m_error }) {
        if (fd >= 0)
            close(fd);
    }
}

bool ChildProcess::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(m_input, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void ChildProcess::closeInput()
{
    if (m_input >= 0)
        close(m_input);
    m_input = -1;
}

void ChildProcess::closeOutput()
{
    if (m_output >= 0)
        close(m_output);
    m_output = -1;
    m_reader.setDescriptor(-1);
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout)
{
    return m_reader.readLine(std::chrono::steady_clock::now() + timeout);
}

std::string ChildProcess::readRemaining(std::chrono::milliseconds timeout)
{
    return m_reader.readRemaining(std::chrono::steady_clock::now() + timeout);
}

std::string ChildProcess::standardError()
{
    std::string text;
    char chunk[4096];
    int flags = fcntl(m_error, F_GETFL);
    fcntl(m_error, F_SETFL, flags | O_NONBLOCK);
    ssize_t n;
    while ((n = read(m_error, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(n));
    return text;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout)
{
    if (m_status)
        return m_status;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return m_status;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

}
