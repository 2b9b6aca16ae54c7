#include "mcp/StdioTransport.h"

#include "base/LineCutter.h"
#include "mcp/MCPServer.h"

#include <cerrno>
#include <memory>
#include <poll.h>
#include <semaphore>
#include <unistd.h>
#include <vector>

namespace nearkit::mcp {

void AnswerWriter::writeLine(std::string_view text)
{
    if (m_broken)
        return;
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line += '\n';
    size_t written = 0;
    while (written < line.size()) {
        ssize_t n = ::write(m_fd, line.data() + written, line.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready { m_fd, POLLOUT, 0 };
            ::poll(&ready, 1, -1);
        } else {
            m_broken = true;   // EPIPE and the like: the peer is gone
            return;
        }
    }
}

void LineGroup::enter()
{
    std::lock_guard lock(m_mutex);
    ++m_unfinished;
    ++m_unhanded;
}

void LineGroup::handed()
{
    {
        std::lock_guard lock(m_mutex);
        --m_unhanded;
    }
    m_changed.notify_all();
}

void LineGroup::leave()
{
    {
        std::lock_guard lock(m_mutex);
        --m_unfinished;
    }
    m_changed.notify_all();
}

bool LineGroup::drain(std::chrono::milliseconds drainTime)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_unhanded == 0; });
    return m_changed.wait_for(lock, drainTime, [&] { return m_unfinished == 0; });
}

void runStdioLoop(const StdioLoopSettings& settings)
{
    // Filled on the main thread before anything is read, and only read afterwards.
    auto holder = std::make_shared<MCPServer*>(nullptr);
    std::binary_semaphore built(0);
    settings.main->post([&] {
        *holder = &settings.makeServer();
        built.release();
    });
    built.acquire();

    auto group = std::make_shared<LineGroup>();
    AnswerWriter* writer = settings.writer;
    auto dispatch = [&](std::string line) {
        group->enter();
        settings.main->post([holder, group, writer, line = std::move(line)] {
            MCPServer* server = *holder;
            if (!server) {
                group->handed();
                return group->leave();
            }
            server->handle(line, [group, writer](std::optional<std::string> answer) {
                if (answer)
                    writer->writeLine(*answer);
                group->leave();
            });
            group->handed();
        });
    };

    LineCutter cutter;
    std::vector<std::string> lines;
    std::vector<char> buffer(64 * 1024);
    while (true) {
        ssize_t n = ::read(settings.input, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;   // end of input, or an input that can no longer be read
        cutter.feed(std::string_view(buffer.data(), static_cast<size_t>(n)), lines);
        for (auto& line : lines)
            dispatch(std::move(line));
        lines.clear();
    }
    std::string last;
    if (cutter.finish(last))
        dispatch(std::move(last));

    group->drain(settings.drainTime);
    settings.end();
}

}
