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

}
