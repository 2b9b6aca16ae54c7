// The measurement behind the unreadable-share limit of a text layer (extract/TextLayer.h): pages
// whose first lines are set in a font without a Unicode map, from none to all of them. For each,
// the share of unreadable characters in the text layer, how much of the page's real text the text
// layer and OCR each give back (1 − edit distance / length, white space collapsed), and the time
// OCR took. Beside them, the share on pages that are read right but hold symbol-font characters.
//
//   OMP_THREAD_LIMIT=1 build/bench/nearkit_bench_text_layer_share

#include "ocr/OcrPool.h"
#include "support/PdfBuilder.h"
#include "pdf/TextLayer.h"
#include "base/Text.h"
#include "wrap/mupdf/PdfDocument.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace nearkit;

namespace {

const char* const kWords[] = { "report", "quarter", "revenue", "growth", "market", "the", "of", "and", "customer", "service",
    "analysis", "annual", "budget", "project", "schedule", "review", "meeting", "result", "strategy", "plan" };

std::vector<std::string> pageLines()
{
    std::vector<std::string> lines;
    unsigned k = 7;
    for (int line = 0; line < 40; ++line) {
        std::string text;
        while (text.size() < 75) {
            k = k * 1103515245u + 12345u;
            text += (text.empty() ? "" : " ") + std::string(kWords[(k >> 16) % std::size(kWords)]);
        }
        lines.push_back(text);
    }
    return lines;
}

std::u32string collapsed(std::string_view text)
{
    std::u32string out;
    for (size_t at = 0; at < text.size();) {
        char32_t c = nextCodePoint(text, at);
        bool blank = isWhiteSpace(c, Blank::SpacesAndNewlines);
        if (blank && (out.empty() || out.back() == U' '))
            continue;
        out += blank ? U' ' : c;
    }
    while (!out.empty() && out.back() == U' ')
        out.pop_back();
    return out;
}

double recovered(std::string_view candidate, std::string_view truth)
{
    std::u32string a = collapsed(candidate), b = collapsed(truth);
    std::vector<size_t> previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            current[j] = std::min({ previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1) });
        std::swap(previous, current);
    }
    return 1.0 - static_cast<double>(previous[b.size()]) / static_cast<double>(std::max<size_t>(b.size(), 1));
}

}

int main()
{
    std::vector<std::string> lines = pageLines();
    std::string truth;
    for (const auto& line : lines)
        truth += line + "\n";

    std::printf("unmapped lines  unreadable share  text layer recovers  OCR recovers  OCR seconds\n");
    for (size_t unmapped : { 0, 1, 2, 4, 8, 12, 16, 20, 30, 40 }) {
        test::PdfBuilder builder;
        builder.addUnmappedTextPage(lines, unmapped);
        auto document = mupdf::PdfDocument::openBytes(builder.build());
        auto page = document->page(0);
        std::string layer = page->text().valueOr({});
        auto start = std::chrono::steady_clock::now();
        auto ocr = TextExtractor::OcrPool::shared().submit(page->render(2.0).value())->take();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%6zu of %zu  %16.3f  %19.3f  %12.3f  %11.2f\n", unmapped, lines.size(), TextExtractor::unreadableShare(layer),
            recovered(layer, truth), recovered(ocr.valueOr({}), truth), seconds);
    }

    // Pages read right that still hold unreadable characters: symbol-font bullets and icons, which
    // text layers give as private-use characters.
    std::string bulleted, icons;
    for (const auto& line : lines) {
        bulleted += "\uF0B7 " + line.substr(0, 40) + "\n";
        icons += "\uF0E0 name@example.com \uF095 010-1234-5678 \uF0AC example.com\n";
    }
    std::printf("\nbullet list of 40 short items  %.3f\nresume contact lines with icons  %.3f\n", TextExtractor::unreadableShare(bulleted),
        TextExtractor::unreadableShare(icons));
}
