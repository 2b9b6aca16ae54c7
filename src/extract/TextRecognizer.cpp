#include "extract/TextRecognizer.h"

#include "extract/RecognizedLines.h"
#include "wrap/tesseract/Engine.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace nearkit::TextExtractor {

namespace {

// Chosen by measuring the candidates on single-column, two-column, table and label/value
// pages (bench/OcrPageSegmentation.cpp): the automatic mode is the only one that keeps columns
// apart, but it drops whole table rows and headings it takes for pictures; a single column of
// lines keeps every word, and splitting its lines at wide gaps (observedLines) recovers
// cells, values and columns.
constexpr auto kPageSegmentation = tesseract::PageSegmentation::SingleColumn;

constexpr double kWideLineWidth = 0.25;
constexpr size_t kMinimumWideLines = 12;
constexpr size_t kLinesPerSide = 6;
constexpr double kRowOverlap = 0.5;

// The engine of the calling thread: loading the language models costs a tenth of a second
// and tens of megabytes, so each thread loads them once. A failed load is not kept, so that
// language data installed later is found.
nearkit::Result<tesseract::Engine*> threadEngine()
{
    thread_local std::optional<tesseract::Engine> engine;
    if (!engine) {
        auto created = tesseract::Engine::create(kPageSegmentation);
        if (!created)
            return fail(std::move(created).error());
        engine.emplace(std::move(created).value());
    }
    return &*engine;
}

}

nearkit::Result<std::string> recognizeText(const GreyImage& image, std::stop_token stop)
{
    auto engine = threadEngine();
    if (!engine)
        return fail(std::move(engine).error());
    auto found = (*engine)->recognize(image, stop);
    if (!found)
        return fail(std::move(found).error());
    return orderedText(inColumnOrder(observedLines(*found, image.width, image.height)));
}

std::string orderedText(std::span<const Line> lines)
{
    if (lines.empty())
        return {};
    if (lines.size() == 1)
        return lines.front().text;

    std::string text;
    if (isTwoColumn(lines)) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                text += '\n';
            text += lines[i].text;
        }
        return text;
    }

    std::vector<Line> sorted(lines.begin(), lines.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const Line& a, const Line& b) { return a.midY() > b.midY(); });

    // Each line is compared with the first line of the newest row only, so a slowly drifting
    // sequence of lines cannot chain into one row.
    size_t rowStart = 0;
    auto closeRow = [&](size_t end) {
        if (rowStart > 0)
            text += '\n';
        text += joinRow(std::span(sorted).subspan(rowStart, end - rowStart));
    };
    for (size_t i = 1; i < sorted.size(); ++i) {
        const Line& first = sorted[rowStart];
        const Line& line = sorted[i];
        double overlap = std::min(first.maxY(), line.maxY()) - std::max(first.minY(), line.minY());
        if (overlap < kRowOverlap * std::min(first.height, line.height)) {
            closeRow(i);
            rowStart = i;
        }
    }
    closeRow(sorted.size());
    return text;
}

bool isTwoColumn(std::span<const Line> lines)
{
    return !columnSplits(lines).empty();
}

std::vector<double> columnSplits(std::span<const Line> lines)
{
    std::vector<double> splits;
    std::vector<const Line*> wide;
    for (const Line& line : lines) {
        if (line.width > kWideLineWidth)
            wide.push_back(&line);
    }
    if (wide.size() < kMinimumWideLines)
        return splits;
    // One rounding per position, not repeated addition, so that 0.70 itself is reached.
    for (int k = 0; k <= 8; ++k) {
        double split = std::fma(k, 0.05, 0.30);
        size_t left = std::count_if(wide.begin(), wide.end(), [&](const Line* line) { return line->maxX() <= split; });
        size_t right = std::count_if(wide.begin(), wide.end(), [&](const Line* line) { return line->minX() >= split; });
        if (left >= kLinesPerSide && right >= kLinesPerSide)
            splits.push_back(split);
    }
    return splits;
}

std::string joinRow(std::span<const Line> row)
{
    std::vector<const Line*> sorted;
    sorted.reserve(row.size());
    for (const Line& line : row)
        sorted.push_back(&line);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Line* a, const Line* b) { return a->minX() < b->minX(); });

    std::string text;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) {
            double gap = sorted[i]->minX() - sorted[i - 1]->maxX();
            text += gap > sorted[i - 1]->height ? '\t' : ' ';
        }
        text += sorted[i]->text;
    }
    return text;
}

}
