#pragma once

#include "support/LineReader.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace nearkit::test {

using namespace std::chrono_literals;

// A real child process with pipes on its standard input and output (standard error is kept
// apart). The environment is ours with `environment` set on top; an empty value unsets.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {});
    ~ChildProcess();   // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Writes all bytes; false when the child no longer reads.
    bool write(std::string_view bytes);
    void closeInput();
    void closeOutput();   // as a peer that stops reading answers

    // The next line of standard output without its line feed, or nothing at end of output or time-out.
    // The default patiences only end a test whose event never comes; a loaded machine needs minutes.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = 60s);
    // Everything left on standard output until the child closes it.
    std::string readRemaining(std::chrono::milliseconds timeout = 120s);
    std::string standardError();

    // The exit status, or nothing when the child is still running after `timeout`;
    // -signal when a signal ended it.
    std::optional<int> wait(std::chrono::milliseconds timeout = 120s);
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_error = -1;
    LineReader m_reader;
    std::optional<int> m_status;
};

// The nearkit executable of this build.
std::string nearkitExecutable();

}
