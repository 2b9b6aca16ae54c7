#pragma once

#include "base/FileIdentity.h"
#include "pdf/PdfDocumentCache.h"
#include "text/NotedText.h"

#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nearkit::TextExtractor {

// The decoded text of a document or text file, as its reader gave it.
struct DecodedFile {
    std::string text;
    std::string method;
    std::vector<Note> notes = {};   // of a document, where their marks stand in the text
};

// Keeps the decoded texts of the documents and text files of the last calls, as the open-document
// cache keeps PDFs (the same keys and limits), so that reading a long document through the notes
// unpacks and parses it once. A file changed since it was decoded is never served. Texts are
// shared, read-only, by the calls that use them.
class DecodedTextCache {
public:
    // A text file decodes about as fast as it is read, so keeping a long one saves little, while
    // copying it on the first call made that call ten times slower and its memory six times the
    // answer's: text files are kept up to this many bytes of text. Documents, whose parsing is
    // the cost, are kept up to the cache's limit.
    static constexpr size_t kMaxKeptTextFileBytes = size_t(16) << 20;

    using Limits = PdfDocumentCache::Limits;
    explicit DecodedTextCache(Limits limits = {}) : m_limits(limits) { }

    // The cache of the process, never destroyed.
    static DecodedTextCache& shared();

    std::shared_ptr<const DecodedFile> find(const std::string& path, const FileIdentity& identity);
    // Keeps `text` unless it alone is over the bytes limit; older texts go past the limits.
    void keep(const std::string& path, const FileIdentity& identity, std::shared_ptr<const DecodedFile> text);

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::string path;
        FileIdentity identity;
        std::shared_ptr<const DecodedFile> text;
        Clock::time_point lastUsed;
    };
    // Drops what is over the limits or idle too long; the caller holds the lock.
    void trim(Clock::time_point now);

    const Limits m_limits;
    std::mutex m_mutex;
    std::list<Entry> m_entries;   // most recently used first
    size_t m_bytes = 0;
};

}
