// Makes benchmark PDFs and reads them through the extractor, one run per process so that the
// caller can measure wall time and peak memory of exactly one reading (see pdf-bench.sh).
//
//   nearkit_bench_pdf make-text OUT PAGES            dense text pages (50 lines of 90 characters)
//   nearkit_bench_pdf make-html OUT PAGES            HTML of PAGES pages of paragraphs, for mutool convert
//   nearkit_bench_pdf make-scanned OUT PAGES dense   image-only pages of dense text at 2×
//   nearkit_bench_pdf make-scanned OUT PAGES light   image-only pages of one short line each
//   nearkit_bench_pdf read FILE [--pages P] [--characters N] [--seconds S] [--ocr-threads K] [--threads T]
//
// `read` prints "pages-read unread characters seconds". Without a budget it reads every page.
// --ocr-threads 0 gives page-by-page reading: with no OCR thread, every recognition is taken back
// and done by the reader itself, one page after the other. --threads sets the threads that read text
// layers (default: as the server).

#include "pdf/PdfTextReader.h"
#include "base/ProcessMemory.h"
#include "ocr/OcrPool.h"
#include "support/PdfBuilder.h"
#include "pdf/TextLayerReader.h"
#include "extract/TextExtractor.h"
#include "wrap/icu/Graphemes.h"
#include "wrap/mupdf/PdfDocument.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>

using namespace nearkit;

namespace {

const char* const kWords[] = { "report", "quarter", "revenue", "growth", "market", "the", "of", "and", "customer", "service",
    "analysis", "annual", "budget", "project", "schedule", "review", "meeting", "result", "strategy", "plan" };

std::string denseLine(int page, int line)
{
    std::string text = std::to_string(page) + "." + std::to_string(line);
    for (unsigned k = static_cast<unsigned>(page * 31 + line * 7); text.size() < 90; k = k * 1103515245u + 12345u)
        text += " " + std::string(kWords[(k >> 16) % std::size(kWords)]);
    return text.substr(0, 90);
}

std::vector<std::string> denseLines(int page)
{
    std::vector<std::string> lines;
    for (int line = 0; line < 50; ++line)
        lines.push_back(denseLine(page, line));
    return lines;
}

std::string textContent(const std::vector<std::string>& lines, int fontSize, double top)
{
    std::string content = "BT /F1 " + std::to_string(fontSize) + " Tf " + std::to_string(fontSize + 3) + " TL 30 " + std::to_string(top) + " Td";
    for (const auto& line : lines)
        content += " " + test::pdfString(line) + " '";
    return content + " ET";
}

std::string deflated(const std::vector<uint8_t>& bytes)
{
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, bytes.data(), bytes.size(), 6);
    out.resize(size);
    return out;
}

// Renders `content` on a page of the given size and embeds the bitmap as the only thing on a page
// of the same size: what a scanner makes.
void addScanned(test::PdfBuilder& builder, const std::string& content, double width, double height, double scale)
{
    test::PdfBuilder source;
    source.addPage(content, "0 0 " + std::to_string(width) + " " + std::to_string(height));
    auto document = mupdf::PdfDocument::openBytes(source.build());
    auto image = document->page(0)->render(scale);
    std::string pixels = deflated(image->pixels);
    int picture = builder.add("<< /Type /XObject /Subtype /Image /Width " + std::to_string(image->width) + " /Height "
        + std::to_string(image->height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length "
        + std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream");
    builder.addPage("q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /Im1 Do Q",
        "0 0 " + std::to_string(width) + " " + std::to_string(height), "/XObject << /Im1 " + std::to_string(picture) + " 0 R >>");
}

int write(const std::string& path, const test::PdfBuilder& builder)
{
    std::ofstream(path, std::ios::binary) << builder.build();
    return 0;
}

int makeText(const std::string& path, int pages)
{
    test::PdfBuilder builder;
    for (int page = 1; page <= pages; ++page)
        builder.addPage(textContent(denseLines(page), 9, 770), "0 0 612 792");
    return write(path, builder);
}

// Paragraphs as a word processor would lay them out, one page each: `mutool convert` turns this
// into a PDF with embedded fonts, as most real documents have.
int makeHtml(const std::string& path, int pages)
{
    std::ofstream out(path);
    out << "<html><body>\n";
    for (int page = 1; page <= pages; ++page) {
        out << (page == 1 ? "<div>\n" : "<div style=\"page-break-before: always\">\n");
        for (int paragraph = 0; paragraph < 3; ++paragraph) {
            out << "<p>";
            for (int line = 0; line < 6; ++line)
                out << denseLine(page, paragraph * 6 + line) << " ";
            out << "</p>\n";
        }
        out << "</div>\n";
    }
    out << "</body></html>\n";
    return 0;
}

int makeScanned(const std::string& path, int pages, bool dense)
{
    test::PdfBuilder builder;
    for (int page = 1; page <= pages; ++page) {
        if (dense)
            addScanned(builder, textContent(denseLines(page), 9, 770), 612, 792, 2.0);
        else   // a small bitmap stretched over the page: a small file that still renders at full size
            addScanned(builder, textContent({ "Page " + std::to_string(page) + " of the archive" }, 12, 14), 306, 30, 1.0);
    }
    return write(path, builder);
}

int read(int argc, char** argv)
{
    std::string path = argv[2];
    std::optional<std::string> pages;
    TextExtractor::Budget budget { std::numeric_limits<int64_t>::max(), 1e9 };
    std::optional<unsigned> ocrThreads;
    unsigned threads = TextExtractor::defaultTextLayerThreads();
    for (int k = 3; k + 1 < argc; k += 2) {
        std::string option = argv[k];
        if (option == "--pages")
            pages = argv[k + 1];
        else if (option == "--characters")
            budget.characters = std::stoll(argv[k + 1]);
        else if (option == "--seconds")
            budget.seconds = std::stod(argv[k + 1]);
        else if (option == "--ocr-threads")
            ocrThreads = static_cast<unsigned>(std::stoul(argv[k + 1]));
        else if (option == "--threads")
            threads = static_cast<unsigned>(std::stoul(argv[k + 1]));
    }
    auto start = std::chrono::steady_clock::now();
    auto document = mupdf::PdfDocument::open(path);
    if (!document) {
        std::fprintf(stderr, "%s\n", document.error().description.c_str());
        return 1;
    }
    std::unique_ptr<TextExtractor::OcrPool> ownPool;
    if (ocrThreads)
        ownPool = std::make_unique<TextExtractor::OcrPool>(*ocrThreads);
    std::vector<mupdf::PdfDocument> copies;
    auto result = TextExtractor::extractPDF(*document, copies, pages, TextExtractor::Ocr::Allowed, budget, {},
        ownPool ? *ownPool : TextExtractor::OcrPool::shared(), threads);
    if (!result) {
        std::fprintf(stderr, "%s\n", result.error().description.c_str());
        return 1;
    }
    std::printf("%zu %zu %lld %.2f\n", result->pages.size(), result->unread.size(), static_cast<long long>(icu::graphemeCount(result->text)),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}

}

int main(int argc, char** argv)
{
    returnLargeBlocksToTheSystem();   // as the server starts
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "make-text" && argc == 4)
        return makeText(argv[2], std::stoi(argv[3]));
    if (command == "make-html" && argc == 4)
        return makeHtml(argv[2], std::stoi(argv[3]));
    if (command == "make-scanned" && argc == 5)
        return makeScanned(argv[2], std::stoi(argv[3]), std::strcmp(argv[4], "dense") == 0);
    if (command == "read" && argc >= 3)
        return read(argc, argv);
    std::fprintf(stderr, "usage: see the comment at the top of bench/PdfReading.cpp\n");
    return 2;
}
