#include "pdf/PdfDocumentCache.h"

#include <cstdlib>

namespace nearkit::TextExtractor {

PdfDocumentCache::Lease::Lease(Lease&& other) noexcept
    : m_cache(other.m_cache)
    , m_path(std::move(other.m_path))
    , m_document(std::move(other.m_document))
    , m_copies(std::move(other.m_copies))
{
    other.m_document.reset();
}

PdfDocumentCache::Lease::~Lease()
{
    if (m_document)
        m_cache->giveBack(std::move(m_path), std::move(*m_document), std::move(m_copies));
}

PdfDocumentCache::PdfDocumentCache(Limits limits) : m_limits(limits), m_closer([this](std::stop_token stop) { closeIdle(std::move(stop)); }) { }

PdfDocumentCache::~PdfDocumentCache()
{
    m_closer.request_stop();
    m_closer.join();
}

PdfDocumentCache& PdfDocumentCache::shared()
{
    static PdfDocumentCache& cache = *new PdfDocumentCache;
    // A process that ends normally (the tray app, tests; a server ends with _exit) closes what is
    // kept, so that nothing a document holds outlives it unaccounted. Calls still reading keep
    // their documents and may still give them back.
    static bool closesAtExit = std::atexit([] { cache.closeKept(); }) == 0;
    (void)closesAtExit;
    return cache;
}

void PdfDocumentCache::closeKept()
{
    std::list<Entry> kept;
    {
        std::lock_guard lock(m_mutex);
        kept.swap(m_entries);
        m_bytes = 0;
    }
    kept.clear();   // closed outside the lock
}

nearkit::Result<PdfDocumentCache::Lease> PdfDocumentCache::open(const std::string& path)
{
    std::optional<FileIdentity> current = fileIdentity(path);
    std::list<Entry> stale;
    {
        std::lock_guard lock(m_mutex);
        for (auto entry = m_entries.begin(); entry != m_entries.end();) {
            auto next = std::next(entry);
            if (entry->path == path) {
                m_bytes -= entry->bytes;
                if (current && entry->document.fileIdentity() == current) {
                    Lease lease(*this, path, std::move(entry->document), std::move(entry->copies));
                    m_entries.erase(entry);
                    return lease;
                }
                stale.splice(stale.end(), m_entries, entry);   // changed since: never served again
            }
            entry = next;
        }
    }
    stale.clear();   // closed outside the lock
    auto document = TRY(mupdf::PdfDocument::open(path));
    return Lease(*this, path, std::move(document));
}

void PdfDocumentCache::giveBack(std::string path, mupdf::PdfDocument document, std::vector<mupdf::PdfDocument> copies)
{
    if (!document.fileIdentity())
        return;
    std::erase_if(copies, [&](const mupdf::PdfDocument& copy) { return copy.fileIdentity() != document.fileIdentity(); });
    size_t bytes = document.memoryBytes();
    for (const auto& copy : copies)
        bytes += copy.memoryBytes();
    // Copies go first: the document alone still spares the next call the parse.
    while (bytes > m_limits.bytes && !copies.empty()) {
        bytes -= copies.back().memoryBytes();
        copies.pop_back();
    }
    if (bytes > m_limits.bytes) {
        document.releaseReusableResources();
        bytes = document.memoryBytes();
        if (bytes > m_limits.bytes)
            return;
    }
    std::list<Entry> surplus;
    {
        std::lock_guard lock(m_mutex);
        for (const Entry& entry : m_entries) {
            // Two calls read the same file at once: one copy is enough.
            if (entry.path == path && entry.document.fileIdentity() == document.fileIdentity())
                return;
        }
        m_entries.push_front(Entry { std::move(path), std::move(document), std::move(copies), bytes, Clock::now() });
        m_bytes += bytes;
        surplus = takeSurplus(Clock::now());
    }
    m_changed.notify_all();
}

std::list<PdfDocumentCache::Entry> PdfDocumentCache::takeSurplus(Clock::time_point now)
{
    std::list<Entry> surplus;
    while (!m_entries.empty()
        && (m_entries.size() > m_limits.documents || m_bytes > m_limits.bytes || now - m_entries.back().lastUsed >= m_limits.idle)) {
        m_bytes -= m_entries.back().bytes;
        surplus.splice(surplus.begin(), m_entries, std::prev(m_entries.end()));
    }
    return surplus;
}

void PdfDocumentCache::closeIdle(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (!stop.stop_requested()) {
        if (m_entries.empty())
            m_changed.wait(lock, stop, [&] { return !m_entries.empty(); });
        else
            m_changed.wait_until(lock, stop, m_entries.back().lastUsed + m_limits.idle, [] { return false; });
        std::list<Entry> idle = takeSurplus(Clock::now());
        lock.unlock();
        idle.clear();
        lock.lock();
    }
    m_entries.clear();
}

size_t PdfDocumentCache::keptDocuments() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

size_t PdfDocumentCache::keptBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

}
