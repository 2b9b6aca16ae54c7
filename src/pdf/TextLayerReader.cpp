#include "pdf/TextLayerReader.h"

#include "base/WorkerPool.h"
#include "pdf/PdfPageText.h"
#include "pdf/TextLayer.h"
#include "wrap/icu/Graphemes.h"
#include "wrap/mupdf/PdfDocument.h"

#include <algorithm>
#include <system_error>

namespace nearkit::TextExtractor {

namespace {

// Pages read ahead of the one asked for, whatever their characters: pages without a usable layer
// count none, and must not draw the helpers through the rest of a long selection.
constexpr size_t kAheadPositions = 16;

}

unsigned defaultTextLayerThreads()
{
    return std::min(cores(), 4u);
}

unsigned allTextLayerThreads()
{
    return std::min<unsigned>(cores(), kAheadPositions);
}

TextLayerReader::TextLayerReader(
    const mupdf::PdfDocument& document, std::vector<mupdf::PdfDocument>& copies, std::vector<int64_t> selection, Ocr ocr, unsigned threads)
    : m_document(document)
    , m_copies(copies)
    , m_selection(std::move(selection))
    , m_ocr(ocr)
    , m_keptCopies(copies.size())
{
    size_t helpers = std::min<size_t>(threads > 0 ? threads - 1 : 0, m_selection.size() > 0 ? m_selection.size() - 1 : 0);
    if (m_selection.size() < kPagesWorthCopies)
        helpers = std::min(helpers, m_keptCopies);
    m_opened.resize(helpers > m_keptCopies ? helpers - m_keptCopies : 0);
    try {
        for (size_t helper = 0; helper < helpers; ++helper)
            m_helpers.emplace_back([this, helper] { help(helper); });
    } catch (const std::system_error&) {
        // No more threads now: those started read along, the caller's thread reads the rest.
    }
}

TextLayerReader::~TextLayerReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
    m_helpers.clear();
    for (auto& opened : m_opened) {
        if (opened)
            m_copies.push_back(std::move(*opened));
    }
}

bool TextLayerReader::mayClaim() const
{
    return m_claimed < m_selection.size() && m_claimed - m_taken < kAheadPositions && m_readyCharacters < m_wanted;
}

void TextLayerReader::help(size_t helper)
{
    const mupdf::PdfDocument* document = nullptr;
    if (helper < m_keptCopies) {
        document = &m_copies[helper];
    } else {
        auto opened = m_document.copy();
        if (!opened)
            return;   // the file changed or cannot be opened again: the others read without this helper
        document = &m_opened[helper - m_keptCopies].emplace(std::move(opened).value());
    }
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [&] { return m_closed || mayClaim(); });
        if (m_closed)
            return;
        readClaimed(*document, lock);
    }
}

void TextLayerReader::readClaimed(const mupdf::PdfDocument& document, std::unique_lock<std::mutex>& lock)
{
    size_t position = m_claimed++;
    m_slots.emplace_back();
    m_changed.notify_all();   // the others may go on to the pages after it
    lock.unlock();
    PageLayer layer = read(document, position);
    lock.lock();
    m_readyCharacters += countedCharacters(layer);
    m_slots[position - m_taken] = std::move(layer);
    m_changed.notify_all();
}

PageLayer TextLayerReader::next(int64_t wanted)
{
    std::unique_lock lock(m_mutex);
    m_wanted = wanted;
    m_changed.notify_all();
    // While a helper reads the page asked for, this thread reads pages after it rather than wait.
    while (m_taken == m_claimed || !m_slots.front()) {
        if (m_taken == m_claimed || mayClaim())
            readClaimed(m_document, lock);
        else
            m_changed.wait(lock);
    }
    PageLayer layer = std::move(*m_slots.front());
    m_slots.pop_front();
    ++m_taken;
    m_readyCharacters -= countedCharacters(layer);
    m_wanted -= countedCharacters(layer);
    m_changed.notify_all();
    return layer;
}

PageLayer TextLayerReader::read(const mupdf::PdfDocument& document, size_t position) const
{
    PageLayer layer;
    auto page = document.page(static_cast<int>(m_selection[position] - 1));
    if (!page)
        return layer;   // a page the document cannot return is skipped
    layer.exists = true;
    layer.text = pageText(*page);   // a page without a text layer gives the empty text
    layer.characters = icu::graphemeCount(layer.text);
    layer.usable = isUsableTextLayer(layer.text, layer.characters);
    return layer;
}

}
