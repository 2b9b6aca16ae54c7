#include "pdf/PdfPageText.h"

#include "base/Text.h"
#include "layout/ReadingOrder.h"
#include "wrap/icu/Bidi.h"
#include "wrap/mupdf/PdfDocument.h"

#include <array>
#include <cmath>

namespace nearkit::TextExtractor {

namespace {

using mupdf::Rect;
using mupdf::TextDirection;

// The page turned so that lines of `direction` run left to right, y still downward.
struct Frame {
    TextDirection direction;
    Rect page;

    double width() const { return turned() ? page.height() : page.width(); }
    double height() const { return turned() ? page.width() : page.height(); }
    bool turned() const { return direction == TextDirection::TopToBottom || direction == TextDirection::BottomToTop; }

    Rect apply(const Rect& box) const
    {
        double left = box.x0 - page.x0, top = box.y0 - page.y0, right = box.x1 - page.x0, bottom = box.y1 - page.y0;
        switch (direction) {
        case TextDirection::TopToBottom:   // a page turned a quarter clockwise: its top is on the right
            return Rect { top, page.width() - right, bottom, page.width() - left };
        case TextDirection::BottomToTop: return Rect { page.height() - bottom, left, page.height() - top, right };
        case TextDirection::RightToLeft: return Rect { page.width() - right, page.height() - bottom, page.width() - left, page.height() - top };
        default: return Rect { left, top, right, bottom };
        }
    }
};

// The direction most of the page's text runs in: a turned page reads along it.
TextDirection mainDirection(const std::vector<mupdf::TextLine>& lines)
{
    static_assert(static_cast<int>(TextDirection::Slanted) == 4, "the four axis directions come first");
    std::array<size_t, 4> weight {};
    for (const auto& line : lines) {
        if (line.direction != TextDirection::Slanted)
            weight[static_cast<size_t>(line.direction)] += line.text.size();
    }
    size_t best = 0;
    for (size_t i = 1; i < weight.size(); ++i) {
        if (weight[i] > weight[best])
            best = i;
    }
    return static_cast<TextDirection>(best);
}

// Glyphs drawn left to right put right-to-left words in visual order; drawn the other way,
// MuPDF already keeps them in reading order.
std::string readingOrderOf(const mupdf::TextLine& line)
{
    if (line.drawnBackwards || !icu::hasRightToLeft(line.text))
        return line.text;
    return icu::logicalOrder(line.text);
}

}

std::string pageText(const mupdf::TextLayer& layer)
{
    Frame frame { mainDirection(layer.lines), layer.page };
    if (frame.width() <= 0 || frame.height() <= 0)
        return {};
    std::vector<Line> lines;
    lines.reserve(layer.lines.size());
    std::string across;   // lines that do not run along the page, or have no place on it
    for (const auto& line : layer.lines) {
        if (isBlank(line.text, Blank::SpacesAndNewlines))
            continue;
        bool placed = std::isfinite(line.box.x0) && std::isfinite(line.box.y0) && std::isfinite(line.box.x1) && std::isfinite(line.box.y1);
        if (line.direction != frame.direction || !placed) {
            across += (across.empty() ? "" : "\n") + line.text;
            continue;
        }
        Rect box = frame.apply(line.box);
        lines.push_back(Line {
            readingOrderOf(line),
            box.x0 / frame.width(),
            1 - box.y1 / frame.height(),
            box.width() / frame.width(),
            box.height() / frame.height(),
            line.block,
        });
    }
    std::string text = orderedText(inColumnOrder(std::move(lines)));
    if (!across.empty())
        text += (text.empty() ? "" : "\n\n") + across;
    return std::string(trimmed(text, Blank::SpacesAndNewlines));
}

std::string pageText(const mupdf::PdfPage& page)
{
    auto layer = page.textLines();
    return layer ? pageText(*layer) : std::string();
}

}
