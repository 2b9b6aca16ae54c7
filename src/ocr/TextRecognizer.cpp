#include "ocr/TextRecognizer.h"

#include "ocr/EngineShelf.h"
#include "ocr/OcrPool.h"
#include "ocr/PageImage.h"
#include "ocr/RecognizedLines.h"
#include "wrap/leptonica/Skew.h"
#include "wrap/tesseract/Engine.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace nearkit::TextExtractor {

namespace {

// A first pass is poor, and the page may be turned, when its words' mean confidence is below
// this. Measured with bench/OcrOrientation.cpp on our pages: upright pages (skewed by 3° too)
// read at 88–96, pages turned by a quarter turn at 0–50, by a half turn at 42–65. A poor
// upright page costs one detection (0.1–0.3 s on an A4 page), not a second reading.
constexpr float kPoorConfidence = 75;
// The detector's confidence below which its answer is a guess not worth a second pass.
constexpr float kTrustedOrientation = 1.0f;

// Skew below this many degrees leaves rows apart; the search's confidence below the other
// value is no clear answer. Measured with bench/OcrOrientation.cpp: pages skewed by 3° are
// found at 2.9–3.1° with confidence 1.8–5; upright pages at most 0.11°; pages turned by a
// quarter turn (whose skew means nothing before they are turned upright) at up to 0.5° with
// confidence up to 1.8, or with none.
constexpr double kLeastSkew = 0.6;
constexpr double kClearSkew = 1.5;

struct Pass {
    std::vector<tesseract::TextLine> lines;
    int width = 0;
    int height = 0;

    size_t words() const
    {
        size_t count = 0;
        for (const auto& line : lines)
            count += line.words.size();
        return count;
    }
    double confidenceSum() const
    {
        double sum = 0;
        for (const auto& line : lines) {
            for (const auto& word : line.words)
                sum += word.confidence;
        }
        return sum;
    }
    bool isPoor() const { return words() == 0 || confidenceSum() < kPoorConfidence * static_cast<double>(words()); }
};

// One detector for the whole process: it holds tens of megabytes, like an engine, and a page asks
// for it only when its first reading is poor, for a fraction of a recognition's time. Had each
// OCR thread its own, a long scanned document of poor pages would hold one per core besides the
// engines. Never destroyed, for the same reason as the engine shelf.
nearkit::Result<tesseract::Orientation> detectOrientation(const GreyImage& image, const std::stop_token& stop)
{
    static auto& detectors = *new Shelf<tesseract::OrientationDetector>(1, &tesseract::OrientationDetector::create);
    auto lease = TRY(detectors.borrow(stop));
    return lease->detect(image);
}

// A page scanned a few degrees askew reads its words well enough, but its lines lean into their
// neighbours' rows and break the row and column rules (bench/OcrOrientation.cpp, 3°: a table
// read at 42 % character errors levelled reads at 20 %, label and value pages from 42 % to
// 6 %). Finding the skew takes 1–15 ms on an A4 page; only a clear one is levelled.
// Nothing when the page is level enough, or its slant is not clear.
std::optional<GreyImage> levelled(const GreyImage& image, int threshold)
{
    auto skew = leptonica::findSkew(image, threshold);
    if (!skew || std::abs(skew->degrees) < kLeastSkew || skew->confidence < kClearSkew)
        return std::nullopt;
    auto turned = leptonica::rotated(image, skew->degrees);
    if (!turned)
        return std::nullopt;
    return std::move(turned).value();
}

nearkit::Result<std::vector<tesseract::TextLine>> recognizeBand(const GreyImage& image, tesseract::RowBand band, std::stop_token stop)
{
    auto lease = TRY(EngineShelf::shared().borrow(stop));
    return lease->recognize(image, band, std::move(stop));
}

// Reads the image on the calling thread's engine, or band by band on as many engines as the
// OCR pool has threads, joining the bands' lines top to bottom: the recognizer's order within
// each band is its order on the whole page, since bands are cut only between lines. Bands are
// waited for, never run here, so that a cancelled call leaves at once.
nearkit::Result<Pass> readPage(const GreyImage& image, int threshold, Spread spread, const std::stop_token& stop)
{
    Pass pass { {}, image.width, image.height };
    if (spread == Spread::OneEngine) {
        pass.lines = TRY(recognizeBand(image, { 0, image.height }, stop));
        return pass;
    }
    OcrPool& pool = OcrPool::shared();
    std::vector<tesseract::RowBand> bands = inkBands(image, threshold, static_cast<int>(std::max(1u, pool.threadCount())));
    // The tasks may outlive this call when it is cancelled: they share the image.
    auto shared = std::make_shared<const GreyImage>(image);
    std::vector<std::shared_ptr<OcrTask<std::vector<tesseract::TextLine>>>> tasks;
    tasks.reserve(bands.size());
    for (tesseract::RowBand band : bands) {
        tasks.push_back(pool.submit<std::vector<tesseract::TextLine>>(
            [shared, band](std::stop_token taskStop) { return recognizeBand(*shared, band, std::move(taskStop)); }));
    }
    for (size_t i = 0; i < tasks.size(); ++i) {
        auto lines = tasks[i]->wait(stop);
        if (!lines) {
            for (size_t j = i + 1; j < tasks.size(); ++j)
                tasks[j]->cancel();
            return fail(std::move(lines).error());
        }
        std::move(lines->begin(), lines->end(), std::back_inserter(pass.lines));
    }
    return pass;
}

}

nearkit::Result<std::string> recognizeText(const GreyImage& source, std::stop_token stop, Spread spread)
{
    TRY(tesseract::checkImage(source));
    int threshold = inkThreshold(source);
    std::optional<GreyImage> prepared = withTextDarkOnLight(source, threshold);
    if (auto level = levelled(prepared ? *prepared : source, threshold))
        prepared = std::move(level);
    const GreyImage& image = prepared ? *prepared : source;
    Pass pass = TRY(readPage(image, threshold, spread, stop));

    // A turned page reads as junk of low confidence; only then is it worth asking which way
    // is up, so upright pages never pay for it. A page without two grey levels has no text.
    if (threshold > 0 && pass.isPoor()) {
        auto orientation = detectOrientation(image, stop);
        if (!orientation && orientation.error().isCancellation())
            return fail(std::move(orientation).error());
        if (orientation && orientation->quarterTurns != 0 && orientation->confidence >= kTrustedOrientation) {
            GreyImage turned = turnedClockwise(image, orientation->quarterTurns);
            Pass second = TRY(readPage(turned, threshold, spread, stop));
            if (second.confidenceSum() > pass.confidenceSum())
                pass = std::move(second);
        }
    }
    return orderedText(inColumnOrder(observedLines(pass.lines, pass.width, pass.height)));
}

}
