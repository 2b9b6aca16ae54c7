#include "pdf/PdfTextReader.h"

#include "base/Text.h"
#include "base/Time.h"
#include "base/WorkerPool.h"
#include "ocr/OcrPool.h"
#include "ocr/RecognizedPageCache.h"
#include "ocr/TextRecognizer.h"
#include "pdf/TextLayerReader.h"
#include "text/PageAssembly.h"
#include "wrap/icu/Graphemes.h"
#include "wrap/mupdf/PdfDocument.h"

#include <deque>
#include <thread>

namespace nearkit::TextExtractor {

namespace {

constexpr double kRenderScale = 2.0;

// Read-ahead bounds: enough bitmaps queued to keep every OCR thread busy, never more than a
// few pages' worth of memory, and a short text-layer window past the current page.
constexpr size_t kReadAheadPositions = 16;
constexpr size_t kReadAheadBitmapBytes = 64u << 20;
size_t readAheadBitmaps()
{
    return std::max(2u, cores());
}

// One selected page, read as far as the reader's own thread can take it: its text layer, or the
// ticket of its recognition.
struct PreparedPage {
    bool exists = false;
    std::string text;
    int64_t characters = 0;   // of `text`
    std::shared_ptr<OcrTicket> recognition;
    std::optional<GreyImage> alone;   // the bitmap of the only selected page, read in bands by the reader
    size_t bitmapBytes = 0;
    bool wasRecognized = false;   // `text` was recognised by an earlier call
};

class PdfTextReader {
public:
    PdfTextReader(const mupdf::PdfDocument& document, std::vector<mupdf::PdfDocument>& copies, std::vector<int64_t> selection, Ocr ocr, OcrPool& pool,
        unsigned threads, const RecognizedPages* kept)
        : m_document(document)
        , m_selection(std::move(selection))
        , m_ocr(ocr)
        , m_pool(pool)
        , m_kept(kept)
        , m_layers(document, copies, m_selection, ocr, threads)
    {
    }

    ~PdfTextReader()
    {
        // Whatever was read ahead past the stopping point is never used.
        for (PreparedPage& page : m_ahead) {
            if (page.recognition)
                page.recognition->cancel();
        }
    }

    nearkit::Result<Result> read(Budget budget, const std::stop_token& stop)
    {
        auto start = SteadyClock::now();
        PageAssembly assembly(m_selection, Method::kPdfText, m_document.pageCount());
        bool recognised = false;
        int64_t characters = 0;

        for (size_t position = 0; position < m_selection.size(); ++position) {
            if (stop.stop_requested())
                return fail(Error::cancellation());
            readAhead(budget.characters - characters);
            PreparedPage page = takeNext(budget.characters - characters);
            if (!page.exists)
                continue;

            std::string text = std::move(page.text);
            int64_t pageCharacters = page.characters;
            if (page.recognition || page.alone) {
                m_bitmapBytes -= page.bitmapBytes;
                --m_bitmaps;
                text = TRY(page.alone ? recognizeText(*page.alone, stop, Spread::Bands) : page.recognition->take(stop));
                pageCharacters = icu::graphemeCount(text);
                if (m_kept)
                    m_kept->store(m_selection[position], text);
            }
            recognised = recognised || page.recognition || page.alone || page.wasRecognized;

            assembly.add(position, text);
            characters += pageCharacters;

            bool spent = characters >= budget.characters || std::chrono::duration<double>(SteadyClock::now() - start).count() >= budget.seconds;
            if (spent && position + 1 < m_selection.size()) {
                assembly.stopAfter(position);
                break;
            }
        }
        if (recognised)
            assembly.result().method = Method::kPdfTextAndOcr;
        return assembly.take();
    }

private:
    // The page at the front of the window, prepared now if read-ahead has not reached it.
    PreparedPage takeNext(int64_t remainingCharacters)
    {
        if (m_ahead.empty())
            m_ahead.push_back(prepare(remainingCharacters));
        PreparedPage page = std::move(m_ahead.front());
        m_ahead.pop_front();
        m_aheadCharacters -= layerCharacters(page);
        return page;
    }

    // The characters a prepared page brings for certain: its text layer's, unless it is to be recognised.
    static int64_t layerCharacters(const PreparedPage& page) { return page.recognition || page.alone ? 0 : page.characters; }

    // Reads text layers and renders bitmaps of the next pages, handing bitmaps to the OCR
    // threads, until the window is full. Only pages that need recognition make it worth while.
    // Text layers that already fill the rest of the character budget end the window: a call
    // that stops there would read the pages after them for nothing, and a long document is read
    // call after call.
    void readAhead(int64_t remainingCharacters)
    {
        if (m_ocr != Ocr::Allowed)
            return;
        while (m_prepared < m_selection.size() && m_ahead.size() < kReadAheadPositions && m_bitmaps < readAheadBitmaps()
            && (m_bitmaps == 0 || m_bitmapBytes < kReadAheadBitmapBytes) && m_aheadCharacters < remainingCharacters) {
            m_ahead.push_back(prepare(remainingCharacters - m_aheadCharacters));
            m_aheadCharacters += layerCharacters(m_ahead.back());
        }
    }

    // Prepares the next selected page; `wanted` is how many characters the pages from it on can still add.
    PreparedPage prepare(int64_t wanted)
    {
        int64_t number = m_selection[m_prepared++];
        PageLayer layer = m_layers.next(wanted);
        PreparedPage prepared { layer.exists, std::move(layer.text), layer.characters, {}, {}, 0 };
        if (!layer.exists || m_ocr == Ocr::Off || layer.usable)
            return prepared;
        if (auto text = m_kept ? m_kept->find(number) : std::nullopt) {
            prepared.characters = icu::graphemeCount(*text);
            prepared.text = std::move(*text);
            prepared.wasRecognized = true;
            return prepared;
        }
        if (m_ocr == Ocr::KeptOnly)
            return prepared;   // the short text layer stands

        auto page = m_document.page(static_cast<int>(number - 1));
        if (!page)
            return prepared;   // no page to render: the short text layer stands
        auto bitmap = page->render(kRenderScale);
        if (!bitmap)
            return prepared;   // no bitmap: the short text layer stands
        prepared.bitmapBytes = bitmap->pixels.size();
        m_bitmapBytes += prepared.bitmapBytes;
        ++m_bitmaps;
        // A page alone has no others to keep the OCR threads busy: its bands share them.
        if (m_selection.size() == 1)
            prepared.alone = std::move(bitmap).value();
        else
            prepared.recognition = m_pool.submit(std::move(bitmap).value());
        return prepared;
    }

    const mupdf::PdfDocument& m_document;
    std::vector<int64_t> m_selection;
    Ocr m_ocr;
    OcrPool& m_pool;
    const RecognizedPages* m_kept;   // where recognised pages are kept across calls, if anywhere
    TextLayerReader m_layers;
    std::deque<PreparedPage> m_ahead;   // prepared pages following the current one, in selection order
    int64_t m_aheadCharacters = 0;      // their layerCharacters
    size_t m_prepared = 0;              // selection positions prepared so far
    size_t m_bitmaps = 0;               // recognitions submitted and not yet taken
    size_t m_bitmapBytes = 0;
};

}

nearkit::Result<Result> extractPDF(const mupdf::PdfDocument& document, std::vector<mupdf::PdfDocument>& copies,
    const std::optional<std::string>& pages, Ocr ocr, Budget budget, std::stop_token stop, OcrPool& pool, unsigned threads,
    const RecognizedPages* kept)
{
    auto selected = TRY(pageSelection(pages, document.pageCount()));
    return PdfTextReader(document, copies, std::move(selected), ocr, pool, threads, kept).read(budget, stop);
}

nearkit::Result<Result> extractPDF(
    const mupdf::PdfDocument& document, const std::optional<std::string>& pages, Ocr ocr, Budget budget, std::stop_token stop, OcrPool& pool)
{
    std::vector<mupdf::PdfDocument> none;
    return extractPDF(document, none, pages, ocr, budget, std::move(stop), pool, 1);
}

}
