#include "extract/DecodedTextCache.h"

namespace nearkit::TextExtractor {

namespace {

size_t bytesOf(const DecodedFile& text)
{
    size_t bytes = text.text.size() + text.method.size();
    for (const Note& note : text.notes)
        bytes += sizeof(Note) + note.mark.size() + note.text.size();
    return bytes;
}

}

DecodedTextCache& DecodedTextCache::shared()
{
    static DecodedTextCache& cache = *new DecodedTextCache;
    return cache;
}

std::shared_ptr<const DecodedFile> DecodedTextCache::find(const std::string& path, const FileIdentity& identity)
{
    std::lock_guard lock(m_mutex);
    auto now = Clock::now();
    // Texts idle too long go at the next call rather than on a timer: they hold no file open.
    trim(now);
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (entry->path != path)
            continue;
        if (entry->identity != identity) {
            m_bytes -= bytesOf(*entry->text);
            m_entries.erase(entry);   // changed since: never served again
            return nullptr;
        }
        entry->lastUsed = now;
        m_entries.splice(m_entries.begin(), m_entries, entry);
        return m_entries.front().text;
    }
    return nullptr;
}

void DecodedTextCache::keep(const std::string& path, const FileIdentity& identity, std::shared_ptr<const DecodedFile> text)
{
    if (bytesOf(*text) > m_limits.bytes)
        return;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& entry) {
        if (entry.path != path)
            return false;
        m_bytes -= bytesOf(*entry.text);
        return true;
    });
    m_bytes += bytesOf(*text);
    m_entries.push_front(Entry { path, identity, std::move(text), Clock::now() });
    trim(Clock::now());
}

void DecodedTextCache::trim(Clock::time_point now)
{
    while (!m_entries.empty()
        && (m_entries.size() > m_limits.documents || m_bytes > m_limits.bytes || now - m_entries.back().lastUsed >= m_limits.idle)) {
        m_bytes -= bytesOf(*m_entries.back().text);
        m_entries.pop_back();
    }
}

}
