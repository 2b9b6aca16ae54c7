#include "wrap/mupdf/PdfDocument.h"

#include "wrap/mupdf/DocumentState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nearkit::mupdf {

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

fz_device* targetOf(fz_device* device)
{
    return reinterpret_cast<CappedTextDevice*>(device)->target;
}

fz_device* newCappedTextDevice(fz_context* context, fz_device* target)
{
    auto* device = reinterpret_cast<CappedTextDevice*>(fz_new_device_of_size(context, sizeof(CappedTextDevice)));
    device->target = target;
    device->glyphsLeft = kMaxPageGlyphs;
    device->super.fill_text
        = [](fz_context* c, fz_device* d, const fz_text* t, fz_matrix m, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
              if (passes(d, t))
                  fz_fill_text(c, targetOf(d), t, m, cs, color, alpha, params);
          };
    device->super.stroke_text = [](fz_context* c, fz_device* d, const fz_text* t, const fz_stroke_state* stroke, fz_matrix m, fz_colorspace* cs,
                                    const float* color, float alpha, fz_color_params params) {
        if (passes(d, t))
            fz_stroke_text(c, targetOf(d), t, stroke, m, cs, color, alpha, params);
    };
    device->super.clip_text = [](fz_context* c, fz_device* d, const fz_text* t, fz_matrix m, fz_rect scissor) {
        if (passes(d, t))
            fz_clip_text(c, targetOf(d), t, m, scissor);
    };
    device->super.clip_stroke_text = [](fz_context* c, fz_device* d, const fz_text* t, const fz_stroke_state* stroke, fz_matrix m, fz_rect scissor) {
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
    fz_try(context)
    {
        device = fz_new_stext_device(context, structured, &options);
        capped = newCappedTextDevice(context, device);
        fz_run_page_contents(context, page, capped, fz_identity, nullptr);
        fz_close_device(context, capped);
        fz_close_device(context, device);
    }
    fz_always(context)
    {
        fz_drop_device(context, capped);
        fz_drop_device(context, device);
    }
    fz_catch(context)
    {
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
    return std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1) && box.x1 > box.x0 && box.y1 > box.y0;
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
