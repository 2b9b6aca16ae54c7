#pragma once

#include "text/ExtractionValues.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nearkit::mupdf {
class PdfDocument;
}

namespace nearkit::TextExtractor {

// The text layer of one selected page as the PDF reader uses it.
struct PageLayer {
    bool exists = false;      // the document could return the page
    std::string text;         // pageText(): empty when the page has no text layer
    int64_t characters = 0;   // of `text`
    bool usable = false;      // isUsableTextLayer()
};

// Reads the text layers of a selection's pages and hands them out in selection order. With more
// than one thread, helper threads read the pages ahead of the one asked for, each through a
// document of its own over the same file (a MuPDF document serves one thread at a time), while
// the caller's thread reads through `document` (pages after the one it asks for, too, while a
// helper reads that one). Pages are read ahead only while the layers ready fall short of the
// characters the caller can still use, and at most 16 pages ahead, so a call that stops at its
// budget has read at most one page per thread for nothing.
class TextLayerReader {
public:
    // `copies` are documents over the same file kept from earlier calls; helpers use them first
    // and add those they open, for later calls. New copies are opened only for a selection of
    // kPagesWorthCopies pages or more: a new copy loads the document's fonts again, which costs
    // as much as reading several pages. `copies` is left alone until the reader is destroyed,
    // which waits for the helpers to finish the page (or the copy) they are on.
    TextLayerReader(
        const mupdf::PdfDocument& document, std::vector<mupdf::PdfDocument>& copies, std::vector<int64_t> selection, Ocr ocr, unsigned threads);
    ~TextLayerReader();   // stops the helpers after the pages they are reading, and joins them
    TextLayerReader(const TextLayerReader&) = delete;
    TextLayerReader& operator=(const TextLayerReader&) = delete;

    static constexpr size_t kPagesWorthCopies = 8;

    // The layer of the next selected page; call at most once per page of the selection.
    // `wanted` is how many characters of text layers the caller can still use from this page on.
    PageLayer next(int64_t wanted);

private:
    void help(size_t helper);
    // Claims the next page and reads it through `document`, unlocking meanwhile.
    void readClaimed(const mupdf::PdfDocument& document, std::unique_lock<std::mutex>& lock);
    PageLayer read(const mupdf::PdfDocument& document, size_t position) const;
    // The characters a ready layer brings for certain: none when it is to be recognised instead.
    int64_t countedCharacters(const PageLayer& layer) const { return layer.usable || m_ocr == Ocr::Off ? layer.characters : 0; }
    bool mayClaim() const;

    const mupdf::PdfDocument& m_document;
    std::vector<mupdf::PdfDocument>& m_copies;
    const std::vector<int64_t> m_selection;
    const Ocr m_ocr;
    size_t m_keptCopies;                                       // of m_copies, when the helpers started
    std::vector<std::optional<mupdf::PdfDocument>> m_opened;   // by helpers beyond the kept copies, one slot each

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::optional<PageLayer>> m_slots;   // positions from m_taken up to m_claimed; empty while being read
    size_t m_taken = 0;
    size_t m_claimed = 0;
    int64_t m_readyCharacters = 0;   // counted characters of the layers in m_slots
    int64_t m_wanted = 0;
    bool m_closed = false;
    std::vector<std::jthread> m_helpers;
};

// The threads that read text layers at once by default: the cores, at most four. More bring
// little (the pages of one answer are few) and each holds a copy of the document.
unsigned defaultTextLayerThreads();
// The threads for a call that reads a whole long selection before it answers: every core, at most
// as many as there are pages that may be read ahead, each thread holding a copy of the document.
unsigned allTextLayerThreads();

}
