#include "extract/EngineShelf.h"

#include <algorithm>
#include <thread>

namespace nearkit::TextExtractor {

namespace {

// Chosen by measuring the candidates on single-column, two-column, table and label/value
// pages (bench/OcrPageSegmentation.cpp): the automatic mode is the only one that keeps columns
// apart, but it drops whole table rows and headings it takes for pictures; a single column of
// lines keeps every word, and splitting its lines at wide gaps (observedLines) recovers
// cells, values and columns.
constexpr auto kPageSegmentation = tesseract::PageSegmentation::SingleColumn;

}

unsigned recognitionsAtOnce()
{
    static const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    return count;
}

EngineShelf::EngineShelf(size_t capacity) : Shelf(capacity, [] { return tesseract::Engine::create(kPageSegmentation); }) { }

EngineShelf& EngineShelf::shared()
{
    // Never destroyed: the OCR library's own caches are statics that die before a
    // function-local shelf would, and the engines must not outlive what they point into.
    static EngineShelf& shelf = *new EngineShelf(recognitionsAtOnce());
    return shelf;
}

}
