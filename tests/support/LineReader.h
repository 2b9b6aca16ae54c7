#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace nearkit::test {

// Reads lines from a file descriptor with a time-out, keeping what follows the last line.
class LineReader {
public:
    explicit LineReader(int fd = -1) : m_fd(fd) { }
    void setDescriptor(int fd) { m_fd = fd; }

    // The next line without its line feed; nothing at end of input or when the deadline passes.
    std::optional<std::string> readLine(std::chrono::steady_clock::time_point deadline);
    // Everything until end of input or the deadline, including an unterminated last line.
    std::string readRemaining(std::chrono::steady_clock::time_point deadline);

private:
    bool fill(std::chrono::steady_clock::time_point deadline);

    int m_fd;
    std::string m_buffer;
};

}
