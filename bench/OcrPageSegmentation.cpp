// Measures, for each page segmentation mode the recognizer offers for whole pages, how well the
// recognised lines serve our reading-order rules: the character error rate of the ordered text
// against what a reader sees, once on the words alone (all white space as one space) and once
// with the layout (a tab between table cells and between label and value kept apart from a
// space), plus the lines found and the time taken. Each mode is shown with the recognizer's
// text lines as they come ("as found") and cut at wide gaps between words ("cut"), which is
// what recognizeText does.
//
//   build/bench/nearkit_bench_ocr_page_segmentation [--show] [fixture …]
//
// --show prints each line box (minX minY maxX maxY, normalised) and the ordered text.
//
// Fixtures are page descriptions under tests/data/extract (HTML or `mutool create` text), each
// with a `.expected.txt` beside it; without arguments the four reading-order fixtures are used.

#include "base/Paths.h"
#include "base/Text.h"
#include "ocr/RecognizedLines.h"
#include "ocr/TextRecognizer.h"
#include "support/CharacterErrorRate.h"
#include "support/RenderedPage.h"
#include "support/TempFolder.h"
#include "wrap/tesseract/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace nearkit;

int main(int argc, char** argv)
{
    std::vector<std::string> fixtures;
    bool show = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--show")
            show = true;
        else
            fixtures.push_back(argv[i]);
    }
    if (fixtures.empty()) {
        for (const char* name : { "ocr-single-column.html", "ocr-two-columns.txt", "ocr-table.html", "ocr-label-value.html" })
            fixtures.push_back(test::dataPath(std::string("extract/") + name));
    }

    std::printf("%-20s %2s %-8s %10s %11s %6s %5s %9s %8s\n", "page", "mode", "lines", "CER words", "CER layout", "lines", "tabs", "2-column", "seconds");
    for (const std::string& fixture : fixtures) {
        GreyImage page = test::renderedPage(fixture);
        std::string base = fixture.substr(0, fixture.size() - pathExtension(fixture).size() - 1);
        std::string expected = test::readFile(base + ".expected.txt");
        for (auto mode : { nearkit::tesseract::PageSegmentation::Automatic, nearkit::tesseract::PageSegmentation::SingleColumn, nearkit::tesseract::PageSegmentation::SingleBlock }) {
            auto engine = nearkit::tesseract::Engine::create(mode);
            if (!engine) {
                std::fprintf(stderr, "%s\n", engine.error().description.c_str());
                return 1;
            }
            auto start = std::chrono::steady_clock::now();
            auto found = engine->recognize(page);
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!found) {
                std::fprintf(stderr, "%s\n", found.error().description.c_str());
                return 1;
            }
            for (bool cut : { false, true }) {
                std::vector<TextExtractor::Line> lines;
                if (cut) {
                    lines = TextExtractor::inColumnOrder(TextExtractor::observedLines(*found, page.width, page.height));
                } else {
                    for (auto& line : *found) {
                        nearkit::tesseract::TextLine whole { line.text, line.box, { { line.text, line.box } } };
                        lines.push_back(TextExtractor::observedLines({ &whole, 1 }, page.width, page.height).front());
                    }
                }
                std::string text = TextExtractor::orderedText(lines);
                std::printf("%-20s %2d %-8s %9.1f%% %10.1f%% %6zu %5zd %9s %8.2f\n", lastPathComponent(base).c_str(), static_cast<int>(mode),
                    cut ? "cut" : "as found", test::characterErrorRate(expected, text, test::Spaces::WordsOnly), test::characterErrorRate(expected, text, test::Spaces::KeepTabs), lines.size(),
                    std::count(text.begin(), text.end(), '\t'), TextExtractor::isTwoColumn(lines) ? "yes" : "no", seconds);
                if (show) {
                    for (const auto& line : lines)
                        std::printf("  [%.3f %.3f %.3f %.3f] %s\n", line.minX(), line.minY(), line.maxX(), line.maxY(), line.text.c_str());
                    std::printf("%s\n---\n", text.c_str());
                }
            }
        }
    }
}
