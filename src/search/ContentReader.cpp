#include "search/ContentReader.h"

#include "base/CredentialFiles.h"
#include "base/Paths.h"
#include "documents/DocumentReader.h"
#include "extract/FileTypes.h"
#include "extract/TextExtractor.h"
#include "ocr/RecognizedPageCache.h"
#include "search/Crawler.h"
#include "search/FileIndex.h"
#include "text/TextDecoding.h"

#include <algorithm>

namespace nearkit::search {

namespace {

// A PDF's text layer is read within this budget when it is indexed, with the text kept of pages
// recognised for a tool call; OCR never runs for the index.
constexpr TextExtractor::Budget kPdfIndexingBudget { static_cast<int64_t>(kMaxIndexedTextBytes), 5.0 };

// Cuts valid UTF-8 to at most `limit` bytes, at a character boundary.
void capText(std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

// Decoding stops once the kept text is full, so only the start of a long file is read.
std::optional<std::string> plainText(const std::string& path)
{
    KeptText text(kMaxIndexedTextBytes);
    if (!TextExtractor::decodeTextFile(path, text, TextExtractor::FinalLink::Refuse))
        return std::nullopt;
    return std::move(text.text());
}

// The text layer without the page markers, which would make "page" a word of every PDF. Read on
// the calling thread alone: indexing runs in the background, one file after another.
std::optional<std::string> pdfText(const std::string& path)
{
    auto extracted = TextExtractor::extract(path, std::nullopt, TextExtractor::Ocr::KeptOnly, kPdfIndexingBudget, {}, TextExtractor::Threads::One);
    if (!extracted)
        return std::nullopt;
    std::string text;
    const auto& spans = extracted->spans;
    for (size_t k = 0; k < spans.size(); ++k) {
        size_t end = k + 1 < spans.size() ? spans[k + 1].start : extracted->text.size();
        text.append(extracted->text, spans[k].textStart, end - spans[k].textStart);
    }
    capText(text, kMaxIndexedTextBytes);
    return text;
}

// The index reads in the background, several files at a time, for a prefix of their text: it
// spends far less on one document than a tool call may, and skips a larger one unread.
constexpr uint64_t kMaxIndexedDocumentBytes = 32u << 20;

std::optional<std::string> documentText(const std::string& path)
{
    std::string extension = lowercasedExtension(path);
    std::string file = extension == "rtfd" ? path + "/TXT.rtf" : path;
    if (fileSize(file).value_or(UINT64_MAX) > kMaxIndexedDocumentBytes)
        return std::nullopt;
    auto read = readDocument(path, extension, kMaxIndexedTextBytes);
    if (!read)
        return std::nullopt;
    capText(*read, kMaxIndexedTextBytes);
    return std::move(*read);
}

}

void readInto(ItemRecord& file, const ContentReader& reader)
{
    // The text read is looked at rather than the file read again: no second read per file, and
    // a key in UTF-16 is caught as well.
    file.text = reader(file.path);
    if (file.text && CredentialFiles::holdsPrivateKey(std::string_view(*file.text).substr(0, CredentialFiles::kSniffedBytes))) {
        file.text.reset();
        file.withheld = true;
    }
}

ContentReader standardContentReader()
{
    return [](const std::string& path) -> std::optional<std::string> {
        switch (fileTypeOf(lowercasedExtension(path)).route) {
        case Route::Pdf: return pdfText(path);
        case Route::Image: {
            // An image has words once a tool call has recognised it; the index never runs OCR itself.
            auto kept = TextExtractor::extract(path, std::nullopt, TextExtractor::Ocr::KeptOnly, kPdfIndexingBudget, {}, TextExtractor::Threads::One);
            return kept ? std::optional(std::move(kept->text)) : std::nullopt;
        }
        case Route::Document:
        case Route::RichText: return documentText(path);
        case Route::Text:
        case Route::Sniffed: return plainText(path);
        case Route::Unknown: return std::nullopt;
        }
        return std::nullopt;
    };
}

void rereadRecognizedFiles(FileIndex& index, Crawler& crawler)
{
    auto* cache = TextExtractor::RecognizedPageCache::shared();
    if (!cache)
        return;
    bool reread = false;
    // Files the index does not hold yet are read with their kept text when a walk reaches them.
    for (const std::string& path : cache->takeRecognizedFiles()) {
        auto held = index.children(parentFolder(path));
        if (held && std::any_of(held->begin(), held->end(), [&](const IndexedItem& item) { return item.path == path; }))
            reread = crawler.refresh(path).hasValue() || reread;
    }
    if (reread)
        (void)crawler.finishBatch();
}

}
