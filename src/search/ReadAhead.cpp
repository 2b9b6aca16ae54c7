#include "search/ReadAhead.h"

namespace nearkit::search {

ReadAhead::ReadAhead(ContentReader reader, TermCutter cutter) : m_reader(std::move(reader)), m_cutter(std::move(cutter)) { }

ReadAhead::~ReadAhead()
{
    std::lock_guard lock(m_mutex);
    m_dropping = true;
    m_changed.notify_all();
}

std::vector<ItemRecord> ReadAhead::add(ItemRecord file)
{
    ++m_added;
    m_thread.submit([this, file = std::move(file)]() mutable { read(std::move(file)); });
    std::unique_lock lock(m_mutex);
    // Whatever was read is taken even when too many files are ahead: the reading thread may be
    // waiting for it to be written.
    m_changed.wait(lock, [&] { return m_added - m_finished < kMaxAhead || !m_read.empty(); });
    return takeLocked();
}

std::vector<ItemRecord> ReadAhead::finish(Unread unread)
{
    std::unique_lock lock(m_mutex);
    m_dropping = unread == Unread::Drop;
    m_changed.notify_all();
    // What was read since the last add() is taken even when nothing is left to wait for.
    std::vector<ItemRecord> read = takeLocked();
    while (m_finished < m_added) {
        m_changed.wait(lock, [&] { return m_finished == m_added || !m_read.empty(); });
        for (auto& file : takeLocked())
            read.push_back(std::move(file));
    }
    m_dropping = false;
    return read;
}

// Runs on the reading thread.
void ReadAhead::read(ItemRecord file)
{
    bool dropped = false;
    {
        std::lock_guard lock(m_mutex);
        dropped = m_dropping;
    }
    if (!dropped) {
        readInto(file, m_reader);
        if (file.text) {
            file.text = m_cutter.cut(*file.text);
            file.textForm = TextForm::Terms;
        }
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_dropping || m_readBytes < kMaxWaitingBytes; });
    if (!dropped) {
        m_readBytes += file.text ? file.text->size() : 0;
        m_read.push_back(std::move(file));
    }
    ++m_finished;
    m_changed.notify_all();
}

std::vector<ItemRecord> ReadAhead::takeLocked()
{
    m_readBytes = 0;
    m_changed.notify_all();
    return std::exchange(m_read, {});
}

}
