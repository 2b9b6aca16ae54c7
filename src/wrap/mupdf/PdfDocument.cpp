#include "wrap/mupdf/PdfDocument.h"

#include "base/Text.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <atomic>
#include <malloc.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace nearkit::mupdf {

struct PdfPage::State {
    // Counts what the context allocates, through the allocator it is given (see newContext).
    std::atomic<size_t> allocatedBytes = 0;
    fz_context* context = nullptr;
    pdf_document* document = nullptr;
    FILE* file = nullptr;   // owned; MuPDF reads it without closing it
    std::shared_ptr<const std::string> bytes;   // the source of a document opened from memory, shared by its copies
    size_t storeBytes = 0;  // what the context keeps for reuse
    // A copy's page count, known from the document it copies: the same bytes, settled once.
    std::optional<int> knownPageCount;

    fz_document* base() const { return reinterpret_cast<fz_document*>(document); }

    ~State()
    {
        if (context) {
            pdf_drop_document(context, document);
            fz_drop_context(context);
        }
        if (file)
            std::fclose(file);
    }
};

namespace {

// Runs `body` under fz_try and turns a MuPDF error into ours. The body must hold only C calls
// and trivially destructible locals: a MuPDF error leaves it by longjmp, which runs no destructors.
template<typename Body>
Status<> attempt(fz_context* context, Body&& body)
{
    const char* volatile message = nullptr;   // volatile: it lives across setjmp
    fz_try(context) {
        body();
    }
    fz_catch(context) {
        message = fz_caught_message(context);
    }
    if (message)
        return fail(Error { repairedUtf8(message) });
    return Ok {};
}

void ignoreMessage(void*, const char*) { }

// MuPDF keeps decoded fonts and images for reuse up to this size. Its default of 256 MB would let
// a long scanned document grow every call by that much; fonts, the part worth keeping, fit well within.
constexpr size_t kStoreBytes = 64u << 20;
// A copy keeps a quarter of that, so that a document read on four threads holds at most 112 MB
// of reusable things; fonts of text pages still fit.
constexpr size_t kCopyStoreBytes = kStoreBytes / 4;

// The system allocator, counting the usable size of every block into the document's total.
void* countedMalloc(void* user, size_t size)
{
    void* block = std::malloc(size);
    if (block)
        static_cast<PdfPage::State*>(user)->allocatedBytes.fetch_add(malloc_usable_size(block), std::memory_order_relaxed);
    return block;
}

void countedFree(void* user, void* block)
{
    if (!block)
        return;
    static_cast<PdfPage::State*>(user)->allocatedBytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

void* countedRealloc(void* user, void* old, size_t size)
{
    auto& total = static_cast<PdfPage::State*>(user)->allocatedBytes;
    size_t before = old ? malloc_usable_size(old) : 0;
    void* block = std::realloc(old, size);
    if (block)
        total.fetch_add(malloc_usable_size(block) - before, std::memory_order_relaxed);   // wraps when it shrank
    else if (size == 0)
        total.fetch_sub(before, std::memory_order_relaxed);   // realloc to nothing freed the block
    return block;
}

fz_context* newContext(PdfPage::State& state)
{
    fz_alloc_context allocator { &state, countedMalloc, countedRealloc, countedFree };
    fz_context* context = fz_new_context(&allocator, nullptr, state.storeBytes);
    if (context) {
        fz_set_warning_callback(context, ignoreMessage, nullptr);
        fz_set_error_callback(context, ignoreMessage, nullptr);
    }
    return context;
}

bool pageLoads(fz_context* context, fz_document* document, int index)
{
    fz_page* page = nullptr;
    bool loaded = attempt(context, [&] { page = fz_load_page(context, document, index); }).hasValue();
    fz_drop_page(context, page);
    return loaded;
}

// MuPDF takes the page count from the page tree's /Count, which a broken or hostile file can set
// to two billion over a single page. When the last claimed page does not load, the count becomes
// the number of pages that do (found by bisection), so that no reader sizes anything by a lie.
int existingPageCount(fz_context* context, fz_document* document, int claimed)
{
    if (claimed <= 0 || pageLoads(context, document, claimed - 1))
        return std::max(claimed, 0);
    int low = 0, high = claimed - 1;   // the first page that fails to load lies in [low, high]
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (pageLoads(context, document, middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Opens the stream as a PDF, then settles the lock state and the page count, so that every
// later question about the document is cheap and cannot fail.
Status<> openFrom(PdfPage::State& state, fz_stream* stream, bool& locked, int& pageCount)
{
    fz_context* context = state.context;
    int needsPassword = 0, authenticated = 0, count = 0;
    auto opened = attempt(context, [&] {
        state.document = pdf_open_document_with_stream(context, stream);
        needsPassword = fz_needs_password(context, state.base());
        if (needsPassword)
            authenticated = fz_authenticate_password(context, state.base(), "");
        count = fz_count_pages(context, state.base());
    });
    fz_drop_stream(context, stream);
    if (!opened)
        return opened;
    locked = needsPassword && !authenticated;
    if (locked)
        pageCount = std::max(count, 0);
    else
        pageCount = state.knownPageCount ? *state.knownPageCount : existingPageCount(context, state.base(), count);
    return Ok {};
}

}

Result<PdfDocument> PdfDocument::open(const std::string& path)
{
    return openFile(path, kStoreBytes, std::nullopt);
}

Result<PdfDocument> PdfDocument::openFile(const std::string& path, size_t storeBytes, std::optional<int> knownPageCount)
{
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return fail(Error { std::strerror(errno) });
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return fail(Error { "Not a regular file." });
    }
    FILE* file = fdopen(descriptor, "rb");
    if (!file) {
        ::close(descriptor);
        return fail(Error { std::strerror(errno) });
    }
    auto state = std::make_unique<State>();
    state->file = file;
    state->storeBytes = storeBytes;
    state->knownPageCount = knownPageCount;
    auto document = fromSource(std::move(state));
    if (document) {
        document->m_path = path;
        document->m_identity = FileIdentity::of(info);
    }
    return document;
}

Result<PdfDocument> PdfDocument::openBytes(std::string_view bytes)
{
    auto state = std::make_unique<State>();
    state->bytes = std::make_shared<const std::string>(bytes);
    state->storeBytes = kStoreBytes;
    return fromSource(std::move(state));
}

Result<PdfDocument> PdfDocument::copy() const
{
    if (!m_identity) {
        auto state = std::make_unique<State>();
        state->bytes = m_state->bytes;
        state->storeBytes = kCopyStoreBytes;
        state->knownPageCount = m_pageCount;
        return fromSource(std::move(state));
    }
    auto document = TRY(openFile(m_path, kCopyStoreBytes, m_pageCount));
    if (document.m_identity != m_identity)
        return fail(Error { "The file has changed since it was opened." });
    return document;
}

Result<PdfDocument> PdfDocument::fromSource(std::unique_ptr<State> state)
{
    state->context = newContext(*state);
    if (!state->context)
        return fail(Error { "Out of memory." });
    fz_context* context = state->context;
    State& source = *state;
    fz_stream* stream = nullptr;
    TRY(attempt(context, [&] {
        stream = source.file ? fz_open_file_ptr_no_close(context, source.file)
                             : fz_open_memory(context, reinterpret_cast<const unsigned char*>(source.bytes->data()), source.bytes->size());
    }));

    PdfDocument document(std::move(state));
    TRY(openFrom(*document.m_state, stream, document.m_locked, document.m_pageCount));
    return document;
}

PdfDocument::PdfDocument(std::unique_ptr<State> state) : m_state(std::move(state)) { }
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

size_t PdfDocument::memoryBytes() const
{
    return m_state->allocatedBytes.load(std::memory_order_relaxed);
}

void PdfDocument::releaseReusableResources()
{
    fz_empty_store(m_state->context);
}

Result<PdfPage> PdfDocument::page(int index) const
{
    if (m_locked || index < 0 || index >= m_pageCount)
        return fail(Error { "No such page." });
    fz_context* context = m_state->context;
    fz_page* page = nullptr;
    TRY(attempt(context, [&] { page = fz_load_page(context, m_state->base(), index); }));
    return PdfPage(*m_state, page);
}

std::optional<std::string> PdfDocument::metadata(const char* infoKey) const
{
    if (m_locked)
        return std::nullopt;
    fz_context* context = m_state->context;
    std::string key = std::string("info:") + infoKey;
    int needed = -1;
    if (!attempt(context, [&] { needed = fz_lookup_metadata(context, m_state->base(), key.c_str(), nullptr, 0); }) || needed <= 0)
        return std::nullopt;
    std::string value(static_cast<size_t>(needed), '\0');
    if (!attempt(context, [&] { fz_lookup_metadata(context, m_state->base(), key.c_str(), value.data(), needed); }))
        return std::nullopt;
    value.resize(std::strlen(value.c_str()));
    return repairedUtf8(value);
}

namespace {

struct OutlineWalk {
    fz_context* context;
    fz_document* document;
    size_t maxItems;
    size_t taken = 0;
    std::unordered_set<const fz_outline*> seen;

    std::vector<OutlineItem> items(const fz_outline* first, int depth)
    {
        std::vector<OutlineItem> result;
        for (const fz_outline* node = first; node && taken < maxItems; node = node->next) {
            if (!seen.insert(node).second)
                break;   // a list that points back into itself
            ++taken;
            OutlineItem item;
            item.title = node->title ? repairedUtf8(node->title) : std::string();
            int number = -1;
            if (node->uri && node->page.page >= 0) {
                fz_location location = node->page;
                if (!attempt(context, [&] { number = fz_page_number_from_location(context, document, location); }))
                    number = -1;
            }
            if (number >= 0)
                item.pageIndex = number;
            if (depth > 1)
                item.children = items(node->down, depth - 1);
            result.push_back(std::move(item));
        }
        return result;
    }
};

}

std::vector<OutlineItem> PdfDocument::outline(int depth, size_t maxItems) const
{
    if (m_locked || depth < 1)
        return {};
    fz_context* context = m_state->context;
    fz_outline* root = nullptr;
    if (!attempt(context, [&] { root = fz_load_outline(context, m_state->base()); }))
        return {};
    OutlineWalk walk { context, m_state->base(), maxItems, 0, {} };
    auto items = walk.items(root, depth);
    fz_drop_outline(context, root);
    return items;
}

PdfPage::PdfPage(PdfPage&& other) noexcept : m_document(other.m_document), m_page(std::exchange(other.m_page, nullptr)) { }

PdfPage::~PdfPage()
{
    if (m_page)
        fz_drop_page(m_document->context, static_cast<fz_page*>(m_page));
}

namespace {

// Passes the text of a page on to the structured-text device until kMaxPageGlyphs glyphs have
// gone through, and drops the rest: the device keeps tens of bytes for every glyph, so a page
// holding 40 MB of text built gigabytes. The text object that crosses the bound still passes
// whole (MuPDF has built it by then; it is one BT … ET block of the page). Only text reaches a
// structured-text device without image blocks, so only text is passed on.
struct CappedTextDevice {
    fz_device super;
    fz_device* target;
    size_t glyphsLeft;
};

bool passes(fz_device* device, const fz_text* text)
{
    auto* capped = reinterpret_cast<CappedTextDevice*>(device);
    size_t glyphs = 0;
    for (const fz_text_span* span = text->head; span; span = span->next)
        glyphs += static_cast<size_t>(std::max(span->len, 0));
    if (capped->glyphsLeft == 0)
        return false;
    capped->glyphsLeft -= std::min(glyphs, capped->glyphsLeft);
    return true;
}

fz_device* targetOf(fz_device* device) { return reinterpret_cast<CappedTextDevice*>(device)->target; }

fz_device* newCappedTextDevice(fz_context* context, fz_device* target)
{
    auto* device = reinterpret_cast<CappedTextDevice*>(fz_new_device_of_size(context, sizeof(CappedTextDevice)));
    device->target = target;
    device->glyphsLeft = kMaxPageGlyphs;
    device->super.fill_text = [](fz_context* c, fz_device* d, const fz_text* t, fz_matrix m, fz_colorspace* cs, const float* color,
                                  float alpha, fz_color_params params) {
        if (passes(d, t))
            fz_fill_text(c, targetOf(d), t, m, cs, color, alpha, params);
    };
    device->super.stroke_text = [](fz_context* c, fz_device* d, const fz_text* t, const fz_stroke_state* stroke, fz_matrix m,
                                    fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
        if (passes(d, t))
            fz_stroke_text(c, targetOf(d), t, stroke, m, cs, color, alpha, params);
    };
    device->super.clip_text = [](fz_context* c, fz_device* d, const fz_text* t, fz_matrix m, fz_rect scissor) {
        if (passes(d, t))
            fz_clip_text(c, targetOf(d), t, m, scissor);
    };
    device->super.clip_stroke_text = [](fz_context* c, fz_device* d, const fz_text* t, const fz_stroke_state* stroke, fz_matrix m,
                                         fz_rect scissor) {
        if (passes(d, t))
            fz_clip_stroke_text(c, targetOf(d), t, stroke, m, scissor);
    };
    device->super.ignore_text = [](fz_context* c, fz_device* d, const fz_text* t, fz_matrix m) {
        if (passes(d, t))
            fz_ignore_text(c, targetOf(d), t, m);
    };
    return &device->super;
}

// The page's structured text, at most kMaxPageGlyphs of it. Call inside attempt(); the caller
// drops the page it returns.
fz_stext_page* cappedStructuredText(fz_context* context, fz_page* page, const fz_stext_options& options)
{
    fz_stext_page* structured = fz_new_stext_page(context, fz_bound_page(context, page));
    fz_device* device = nullptr;
    fz_device* capped = nullptr;
    fz_var(device);
    fz_var(capped);
    fz_try(context) {
        device = fz_new_stext_device(context, structured, &options);
        capped = newCappedTextDevice(context, device);
        fz_run_page_contents(context, page, capped, fz_identity, nullptr);
        fz_close_device(context, capped);
        fz_close_device(context, device);
    }
    fz_always(context) {
        fz_drop_device(context, capped);
        fz_drop_device(context, device);
    }
    fz_catch(context) {
        fz_drop_stext_page(context, structured);
        fz_rethrow(context);
    }
    return structured;
}

}

Result<std::string> PdfPage::text() const
{
    fz_context* context = m_document->context;
    auto* page = static_cast<fz_page*>(m_page);
    fz_stext_options options {};
    options.flags = FZ_STEXT_PRESERVE_WHITESPACE;
    fz_stext_page* structured = nullptr;
    fz_buffer* buffer = nullptr;
    auto made = attempt(context, [&] {
        structured = cappedStructuredText(context, page, options);
        buffer = fz_new_buffer_from_stext_page(context, structured);
    });
    std::string text;
    if (made) {
        unsigned char* data = nullptr;
        size_t size = fz_buffer_storage(context, buffer, &data);
        text.assign(reinterpret_cast<const char*>(data), size);
    }
    fz_drop_buffer(context, buffer);
    fz_drop_stext_page(context, structured);
    if (!made)
        return fail(std::move(made).error());
    return isValidUtf8(text) ? text : repairedUtf8(text);
}

namespace {

TextDirection directionOf(fz_point dir)
{
    // MuPDF normalises the direction; anything more than a few degrees off an axis is slanted.
    constexpr float kAxis = 0.995f;
    if (dir.x >= kAxis)
        return TextDirection::LeftToRight;
    if (dir.x <= -kAxis)
        return TextDirection::RightToLeft;
    if (dir.y >= kAxis)
        return TextDirection::TopToBottom;
    if (dir.y <= -kAxis)
        return TextDirection::BottomToTop;
    return TextDirection::Slanted;
}

// MuPDF ends a left-to-right line at a wide gap, but keeps right-to-left characters on one line
// across any gap (a Hebrew label and the amount in the next column): such lines are cut here at
// gaps wider than this many font sizes, which no line of text has between its words.
constexpr float kPieceGap = 3.0f;

float distanceAlong(fz_point from, fz_point to, fz_point dir)
{
    return (to.x - from.x) * dir.x + (to.y - from.y) * dir.y;
}

// Copies one structured-text line as one or more lines, cut at wide gaps. Plain C++ on MuPDF's
// finished structures: nothing here can throw a MuPDF error.
void copyLine(const fz_stext_line& line, int block, std::vector<TextLine>& lines)
{
    TextDirection direction = directionOf(line.dir);
    size_t firstPiece = lines.size();
    std::vector<const fz_stext_char*> starts;   // the first character of each piece
    int forward = 0, backward = 0;
    const fz_stext_char* previous = nullptr;
    for (const fz_stext_char* ch = line.first_char; ch; ch = ch->next) {
        bool cut = false;
        // Only right-to-left text needs the cut and the drawing direction; both are asked of
        // each pair of characters that involves a letter beyond Latin, Greek and Cyrillic.
        if (previous && (previous->c >= 0x590 || ch->c >= 0x590)) {
            float step = distanceAlong(previous->origin, ch->origin, line.dir);
            // The gap between the glyphs, whichever way the line is drawn.
            float gap = std::max(distanceAlong(previous->quad.lr, ch->quad.ll, line.dir), distanceAlong(ch->quad.lr, previous->quad.ll, line.dir));
            cut = gap > kPieceGap * std::max({ previous->size, ch->size, 1.0f });
            if (!cut) {
                forward += step > 0;
                backward += step < 0;
            }
        }
        if (!previous || cut) {
            if (previous)
                lines.back().drawnBackwards = backward > forward;
            lines.push_back(TextLine { {}, {}, block, direction, false });
            starts.push_back(ch);
            forward = backward = 0;
        }
        char bytes[FZ_UTFMAX];
        bool scalar = ch->c >= 0 && ch->c <= 0x10FFFF && (ch->c < 0xD800 || ch->c > 0xDFFF);
        lines.back().text.append(bytes, static_cast<size_t>(fz_runetochar(bytes, scalar ? ch->c : 0xFFFD)));
        previous = ch;
    }
    if (!previous)
        return;
    lines.back().drawnBackwards = backward > forward;
    if (starts.size() == 1) {   // the usual case: MuPDF's own box
        lines.back().box = Rect { line.bbox.x0, line.bbox.y0, line.bbox.x1, line.bbox.y1 };
        return;
    }
    for (size_t piece = 0; piece < starts.size(); ++piece) {
        const fz_stext_char* end = piece + 1 < starts.size() ? starts[piece + 1] : nullptr;
        fz_rect box = fz_empty_rect;
        for (const fz_stext_char* ch = starts[piece]; ch != end; ch = ch->next)
            box = fz_union_rect(box, fz_rect_from_quad(ch->quad));
        lines[firstPiece + piece].box = Rect { box.x0, box.y0, box.x1, box.y1 };
    }
}

}

Result<TextLayer> PdfPage::textLines() const
{
    fz_context* context = m_document->context;
    auto* page = static_cast<fz_page*>(m_page);
    fz_stext_options options {};
    options.flags = FZ_STEXT_PRESERVE_WHITESPACE;
    fz_stext_page* structured = nullptr;
    TRY(attempt(context, [&] { structured = cappedStructuredText(context, page, options); }));
    TextLayer layer;
    fz_rect bounds = structured->mediabox;
    layer.page = Rect { bounds.x0, bounds.y0, bounds.x1, bounds.y1 };
    int blockIndex = 0;
    for (const fz_stext_block* block = structured->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next)
            copyLine(*line, blockIndex, layer.lines);
        ++blockIndex;
    }
    fz_drop_stext_page(context, structured);
    return layer;
}

namespace {

bool isUsable(const fz_rect& box)
{
    return std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1)
        && box.x1 > box.x0 && box.y1 > box.y0;
}

}

Result<Rect> PdfPage::mediaBox() const
{
    fz_context* context = m_document->context;
    pdf_page* page = pdf_page_from_fz_page(context, static_cast<fz_page*>(m_page));
    if (!page)
        return fail(Error { "Not a PDF page." });
    fz_rect box = fz_empty_rect;
    auto found = attempt(context, [&] {
        fz_rect effective;
        fz_matrix pageToDevice;
        pdf_page_transform(context, page, &effective, &pageToDevice);
        fz_rect media = pdf_to_rect(context, pdf_dict_get_inheritable(context, page->obj, PDF_NAME(MediaBox)));
        // A missing or broken MediaBox is replaced by MuPDF's own default, as when it draws the page.
        box = fz_transform_rect(fz_is_empty_rect(media) ? effective : media, pageToDevice);
    });
    if (!found)
        return fail(std::move(found).error());
    if (!isUsable(box))
        return fail(Error { "The page has no area." });
    return Rect { box.x0, box.y0, box.x1, box.y1 };
}

Result<GreyImage> PdfPage::render(double scale) const
{
    auto box = TRY(mediaBox());
    double pixels = box.width() * scale * box.height() * scale;
    if (pixels > static_cast<double>(kMaxRenderPixels))
        scale *= std::sqrt(static_cast<double>(kMaxRenderPixels) / pixels);
    scale = std::min(scale, kMaxRenderSide / std::max(box.width(), box.height()));

    fz_context* context = m_document->context;
    auto* page = static_cast<fz_page*>(m_page);
    fz_matrix toPixels = fz_scale(static_cast<float>(scale), static_cast<float>(scale));
    fz_irect bounds = fz_round_rect(fz_transform_rect(fz_make_rect(box.x0, box.y0, box.x1, box.y1), toPixels));
    if (fz_is_empty_irect(bounds))
        return fail(Error { "The page has no area." });

    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    auto drawn = attempt(context, [&] {
        pixmap = fz_new_pixmap_with_bbox(context, fz_device_gray(context), bounds, nullptr, 0);
        fz_clear_pixmap_with_value(context, pixmap, 255);
        device = fz_new_draw_device(context, fz_identity, pixmap);
        fz_run_page(context, page, device, toPixels, nullptr);
        fz_close_device(context, device);
    });
    GreyImage image;
    if (drawn) {
        image.width = fz_pixmap_width(context, pixmap);
        image.height = fz_pixmap_height(context, pixmap);
        image.stride = image.width;
        image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
        const unsigned char* samples = fz_pixmap_samples(context, pixmap);
        auto sourceStride = static_cast<size_t>(fz_pixmap_stride(context, pixmap));
        for (int row = 0; row < image.height; ++row)
            std::memcpy(image.pixels.data() + static_cast<size_t>(row) * image.stride, samples + row * sourceStride, image.width);
    }
    fz_drop_device(context, device);
    fz_drop_pixmap(context, pixmap);
    if (!drawn)
        return fail(std::move(drawn).error());
    return image;
}

}
