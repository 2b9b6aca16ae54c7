#pragma once

#include "base/FileIdentity.h"
#include "base/GreyImage.h"
#include "base/Result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::mupdf {

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // points, page space as displayed (rotation applied)
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

// Where a line's baseline runs on the page as displayed (y grows downward): RightToLeft is text
// upside down, not Hebrew or Arabic, whose lines run left to right like any other.
enum class TextDirection { LeftToRight, TopToBottom, RightToLeft, BottomToTop, Slanted };

// One line of the text layer as MuPDF groups it: characters sharing a baseline, each span of
// the line joined (kerned pieces, font changes), white space as the page has it.
struct TextLine {
    std::string text;   // UTF-8, characters in the order MuPDF keeps them
    Rect box;
    int block = 0;   // the text block holding it, counted from 0 in page order
    TextDirection direction = TextDirection::LeftToRight;
    bool drawnBackwards = false;   // characters follow each other against the line's direction
};

struct TextLayer {
    Rect page;                     // the bounds the lines are placed in
    std::vector<TextLine> lines;   // in MuPDF's order: blocks as drawn, lines within a block
};

struct OutlineItem {
    std::string title;              // UTF-8; empty when the bookmark has none
    std::optional<int> pageIndex;   // 0-based; nothing when it points at no page of this document
    std::vector<OutlineItem> children;
};

// Rendering never allocates more than this: larger pages are scaled down to fit, so a
// hostile 200 × 200-inch page costs 36 MB of bitmap, not gigabytes.
inline constexpr int64_t kMaxRenderPixels = 36'000'000;
inline constexpr int kMaxRenderSide = 16'384;

// The most glyphs of one page's text layer that are read; the rest is dropped. Far more than any
// answer or the index uses, and a page of 40 MB of text stays within a few dozen megabytes.
inline constexpr size_t kMaxPageGlyphs = 400'000;

// One loaded page. It borrows its document and must not outlive it.
class PdfPage {
public:
    PdfPage(PdfPage&&) noexcept;
    PdfPage& operator=(PdfPage&&) = delete;
    ~PdfPage();

    // The text layer as structured text (white space preserved, no dehyphenation), UTF-8.
    Result<std::string> text() const;
    // The same text layer as lines with their boxes, for ordering them by position.
    Result<TextLayer> textLines() const;
    Result<Rect> mediaBox() const;
    // The media box at `scale` pixels per point in 8-bit grey on white, scaled down further
    // when it would exceed kMaxRenderPixels or kMaxRenderSide.
    Result<GreyImage> render(double scale) const;

    struct State;   // the document's, which stays put when the document moves

private:
    friend class PdfDocument;
    PdfPage(State& document, void* page) : m_document(&document), m_page(page) { }

    State* m_document;
    void* m_page;   // fz_page*
};

// An open PDF with a MuPDF context of its own. A document and its pages are used by one
// thread at a time; threads that read one file at once each use a copy(). Nothing here writes
// to standard error.
class PdfDocument {
public:
    // Opens a regular file only: a FIFO or device named like a PDF is refused without blocking.
    static Result<PdfDocument> open(const std::string& path);
    // Opens a PDF held in memory (the bytes are copied).
    static Result<PdfDocument> openBytes(std::string_view bytes);

    // Another document over the same file or bytes, with a context of its own, so that another
    // thread can read pages at the same time; it keeps fewer fonts and images for reuse. Fails
    // when the file at the path is no longer the one this document was opened from.
    Result<PdfDocument> copy() const;

    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    // The file as it was when opened; nothing for a document opened from memory.
    const std::optional<FileIdentity>& fileIdentity() const { return m_identity; }

    // The bytes that MuPDF holds for this document now: the parsed file, and fonts and images
    // kept for reuse. Safe to ask while no other thread uses the document.
    size_t memoryBytes() const;
    // Lets go of the fonts and images kept for reuse; the document stays open.
    void releaseReusableResources();

    // Needs a password, and the empty password does not open it.
    bool isLocked() const { return m_locked; }
    int pageCount() const { return m_pageCount; }

    Result<PdfPage> page(int index) const;

    // "Title", "Author", "Subject", "CreationDate" of the document information, UTF-8 as
    // MuPDF decodes it; nothing when absent or when the document is locked.
    std::optional<std::string> metadata(const char* infoKey) const;

    // The bookmarks down to `depth` levels, at most `maxItems` items in all (visiting order),
    // so that a huge or looping outline costs no more than what is shown.
    std::vector<OutlineItem> outline(int depth, size_t maxItems) const;

    using State = PdfPage::State;

private:
    explicit PdfDocument(std::unique_ptr<State> state);
    static Result<PdfDocument> openFile(const std::string& path, size_t storeBytes, std::optional<int> knownPageCount);
    // Opens the file or the bytes that `state` holds.
    static Result<PdfDocument> fromSource(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
    std::string m_path;   // of a document opened from a file
    std::optional<FileIdentity> m_identity;
    bool m_locked = false;
    int m_pageCount = 0;
};

}
