#pragma once

#include "base/Result.h"
#include "wrap/mupdf/PdfDocument.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nearkit::TextExtractor {

// Keeps the PDFs of the last calls open for the next ones: reading a long document page range by
// page range, or asking for its information and then its text, parses it once. A document is lent
// to one call at a time, so that its MuPDF context is never used by two threads at once; a second
// call for the same file meanwhile opens its own copy. A file changed since it was opened (another
// inode, size, modification or change time) is never served: it is opened afresh. With a document
// go the copies of it that let more threads read its pages at once; they are lent and kept with
// it, and count towards the bytes kept (not towards the documents: they are of the same file).
class PdfDocumentCache {
public:
    struct Limits {
        size_t documents = 4;
        size_t bytes = size_t(128) << 20;   // what the kept documents hold in all
        std::chrono::milliseconds idle = std::chrono::minutes(1);
    };

    // A document lent to one call; it goes back to its cache when the lease ends.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        mupdf::PdfDocument& operator*() { return *m_document; }
        mupdf::PdfDocument* operator->() { return &*m_document; }
        // Copies of the document kept with it; the borrower may add copies it opens.
        std::vector<mupdf::PdfDocument>& copies() { return m_copies; }

    private:
        friend class PdfDocumentCache;
        Lease(PdfDocumentCache& cache, std::string path, mupdf::PdfDocument document, std::vector<mupdf::PdfDocument> copies = {})
            : m_cache(&cache)
            , m_path(std::move(path))
            , m_document(std::move(document))
            , m_copies(std::move(copies))
        {
        }
        PdfDocumentCache* m_cache;
        std::string m_path;
        std::optional<mupdf::PdfDocument> m_document;
        std::vector<mupdf::PdfDocument> m_copies;
    };

    explicit PdfDocumentCache(Limits limits);
    PdfDocumentCache() : PdfDocumentCache(Limits {}) { }
    ~PdfDocumentCache();   // closes every kept document and joins the thread that closes idle ones
    PdfDocumentCache(const PdfDocumentCache&) = delete;
    PdfDocumentCache& operator=(const PdfDocumentCache&) = delete;

    // The cache of the process, never destroyed: a call still reading when the process ends must
    // be able to give its document back.
    static PdfDocumentCache& shared();

    // The kept document of the file at `path` (a standardized path) if the file is unchanged since
    // it was opened, else the file opened now. Fails as mupdf::PdfDocument::open fails.
    nearkit::Result<Lease> open(const std::string& path);

    // What is kept now, for tests.
    size_t keptDocuments() const;
    size_t keptBytes() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::string path;
        mupdf::PdfDocument document;
        std::vector<mupdf::PdfDocument> copies;
        size_t bytes;   // of the document and its copies
        Clock::time_point lastUsed;
    };

    void giveBack(std::string path, mupdf::PdfDocument document, std::vector<mupdf::PdfDocument> copies);
    void closeKept();
    // Takes out what is over the limits or idle too long; the caller destroys it outside the lock.
    std::list<Entry> takeSurplus(Clock::time_point now);
    void closeIdle(std::stop_token stop);

    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::list<Entry> m_entries;   // most recently given back first
    size_t m_bytes = 0;
    std::jthread m_closer;
};

}
