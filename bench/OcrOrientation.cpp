// Measures what the recognizer's preparation of a page costs and gains, on the reading-order
// fixtures and the light-on-dark ones, each upright, turned by a quarter, half and three quarter
// turn, and skewed by a few degrees:
//  - the first pass's mean word confidence (what decides whether orientation is detected),
//  - what orientation detection answers and how long it takes,
//  - the character error rate and time of the whole recognition (recognizeText),
//  - the slant that levelling finds and how long finding it takes, which every page pays,
//  - the time of the light-on-dark check, which every page pays.
//
//   OMP_THREAD_LIMIT=1 build/bench/nearkit_bench_ocr_orientation [fixture …]

#include "base/Paths.h"
#include "ocr/PageImage.h"
#include "ocr/TextRecognizer.h"
#include "support/CharacterErrorRate.h"
#include "support/RenderedPage.h"
#include "support/TempFolder.h"
#include "wrap/leptonica/Skew.h"
#include "wrap/tesseract/Engine.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace nearkit;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, test::PageSize>> fixtures;
    for (int i = 1; i < argc; ++i)
        fixtures.push_back({ argv[i], {} });
    if (fixtures.empty()) {
        for (const char* name : { "ocr-single-column.html", "ocr-two-columns.txt", "ocr-table.html", "ocr-label-value.html" })
            fixtures.push_back({ test::dataPath(std::string("extract/") + name), {} });
        // The light-on-dark pages fill small pages with their ground.
        fixtures.push_back({ test::dataPath("extract/ocr-sign.html"), { 420, 180 } });
        fixtures.push_back({ test::dataPath("extract/ocr-dark-mode.html"), { 420, 130 } });
    }
    auto engine = nearkit::tesseract::Engine::create(nearkit::tesseract::PageSegmentation::SingleColumn);
    auto detector = nearkit::tesseract::OrientationDetector::create();
    if (!engine || !detector) {
        std::fprintf(stderr, "%s\n", (!engine ? engine.error() : detector.error()).description.c_str());
        return 1;
    }

    std::printf("%-18s %5s %9s %7s %13s %8s %12s %7s %9s %8s %10s\n", "page", "turn", "1st conf", "words", "osd turn/conf", "osd s",
        "skew °/conf", "skew s", "CER", "total s", "polarity s");
    for (const auto& [fixture, size] : fixtures) {
        std::string base = fixture.substr(0, fixture.size() - pathExtension(fixture).size() - 1);
        std::string expected = test::readFile(base + ".expected.txt");
        for (int degrees : { 0, 90, 180, 270, 3 }) {
            GreyImage page = test::renderedPage(fixture, degrees, size);

            auto start = std::chrono::steady_clock::now();
            int threshold = TextExtractor::inkThreshold(page);
            auto inverted = TextExtractor::withTextDarkOnLight(page, threshold);
            double polarity = secondsSince(start);
            const GreyImage& prepared = inverted ? *inverted : page;

            auto found = engine->recognize(prepared);
            double sum = 0;
            size_t words = 0;
            for (const auto& line : found.valueOr({})) {
                for (const auto& word : line.words) {
                    sum += word.confidence;
                    ++words;
                }
            }
            start = std::chrono::steady_clock::now();
            auto skew = leptonica::findSkew(prepared, threshold);
            double skewSeconds = secondsSince(start);

            start = std::chrono::steady_clock::now();
            auto orientation = detector->detect(prepared);
            double detection = secondsSince(start);

            start = std::chrono::steady_clock::now();
            auto text = TextExtractor::recognizeText(page);
            double total = secondsSince(start);
            std::printf("%-18s %5d %9.1f %7zu %7d/%5.2f %8.3f %6.2f/%5.2f %7.3f %8.1f%% %8.2f %10.4f\n", lastPathComponent(base).c_str(),
                degrees, words ? sum / static_cast<double>(words) : 0.0, words, orientation ? orientation->quarterTurns : -1,
                orientation ? orientation->confidence : 0.0f, detection, skew ? skew->degrees : 0.0, skew ? skew->confidence : 0.0, skewSeconds,
                test::characterErrorRate(expected, text.valueOr("")), total, polarity);
        }
    }
}
