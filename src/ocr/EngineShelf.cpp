#include "ocr/EngineShelf.h"

#include "base/ProcessMemory.h"
#include "base/WorkerPool.h"

#include <algorithm>

namespace nearkit::TextExtractor {

namespace {

// Chosen by measuring the candidates on single-column, two-column, table and label/value
// pages (bench/OcrPageSegmentation.cpp): the automatic mode is the only one that keeps columns
// apart, but it drops whole table rows and headings it takes for pictures; a single column of
// lines keeps every word, and splitting its lines at wide gaps (observedLines) recovers
// cells, values and columns.
constexpr auto kPageSegmentation = tesseract::PageSegmentation::SingleColumn;

// Raised whenever something else that shapes a page's recognised text changes: the languages, the
// scale PDF pages are rendered at, the reading-order rules.
constexpr int kRecognitionRevision = 1;

}

std::string recognitionSettingsVersion()
{
    return std::to_string(kRecognitionRevision) + " psm " + std::to_string(static_cast<int>(kPageSegmentation)) + " tesseract "
        + tesseract::Engine::libraryVersion();
}

unsigned recognitionsAtOnce(unsigned cores, std::optional<uint64_t> availableBytes)
{
    uint64_t byMemory = availableBytes ? *availableBytes / 4 / kRecognitionBytes : cores;
    return static_cast<unsigned>(std::max<uint64_t>(1, std::min<uint64_t>(cores, byMemory)));
}

unsigned recognitionsAtOnce()
{
    return recognitionsAtOnce(nearkit::cores(), availableMemory());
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
