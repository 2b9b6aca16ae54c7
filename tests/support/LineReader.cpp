/*
 * Reads newline-terminated lines from a descriptor, each wait bounded by a deadline. fill() waits
 * with poll and appends one read of up to 64 KiB to m_buffer, and both readers loop over it. Bytes
 * after a returned line stay in m_buffer for the next call; a negative descriptor makes every fill
 * fail.
 */
#include "support/LineReader.h"

#include <poll.h>
#include <unistd.h>
#include <utility>

namespace nearkit::test {

bool LineReader::fill(std::chrono::steady_clock::time_point deadline)
{
    if (m_fd < 0)
        return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd ready { m_fd, POLLIN, 0 };
    // A deadline already past gives a zero timeout, so poll checks once without waiting.
    if (poll(&ready, 1, left < 0 ? 0 : static_cast<int>(left)) <= 0)
        return false;
    char chunk[65536];
    ssize_t n = read(m_fd, chunk, sizeof chunk);
    // Zero means end of input and a negative value means a read error. Both leave m_buffer as it
    // was.
    if (n <= 0)
        return false;
    m_buffer.append(chunk, static_cast<size_t>(n));
    return true;
}

std::optional<std::string> LineReader::readLine(std::chrono::steady_clock::time_point deadline)
{
    while (true) {
        size_t newline = m_buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            return line;
        }
        // On failure the partial line stays buffered, where readRemaining can still return it.
        if (!fill(deadline))
            return std::nullopt;
    }
}

std::string LineReader::readRemaining(std::chrono::steady_clock::time_point deadline)
{
    // Every read shares the one deadline, so the whole loop ends by it; the buffer is left empty.
    while (fill(deadline)) { }
    return std::exchange(m_buffer, {});
}

}
