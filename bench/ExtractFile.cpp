// Extracts one file as local_extract_text would, and writes the text to standard output: the
// Nearkit side of bench/documents-and-encodings.sh, bench/formats-bench.sh and
// bench/ocr-pool-vs-cli, measured as a whole process. With --whole, a document's whole text as
// the search's indexer reads it, without the answer's budget. With RUNS, the file is extracted
// that many times in the one process, as a running server would for repeated calls, and each
// run's seconds go to standard error: the first pays for loading the recognizer's engines, the
// later ones find them loaded. The summary on standard error names the recognition engines made,
// for the memory bound of bench/scan-vs-pdftoppm.sh.
//
//   nearkit_bench_extract_file [--whole] FILE
//   nearkit_bench_extract_file FILE RUNS
#include "base/Paths.h"
#include "base/ProcessMemory.h"
#include "documents/DocumentReader.h"
#include "extract/TextExtractor.h"
#include "ocr/EngineShelf.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>

int main(int argc, char** argv)
{
    nearkit::returnLargeBlocksToTheSystem();   // as the server starts
    bool whole = argc == 3 && std::string_view(argv[1]) == "--whole";
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s [--whole] FILE | FILE RUNS\n", argv[0]);
        return 2;
    }
    using namespace nearkit::TextExtractor;
    std::string text;
    if (whole) {
        auto read = nearkit::readDocument(argv[2], nearkit::lowercasedExtension(argv[2]));
        if (!read) {
            std::fprintf(stderr, "%s\n", read.error().description.c_str());
            return 1;
        }
        text = std::move(*read);
    } else {
        int runs = argc == 3 ? std::max(1, std::stoi(argv[2])) : 1;
        std::optional<nearkit::Result<Result>> result;
        for (int run = 1; run <= runs; ++run) {
            auto start = std::chrono::steady_clock::now();
            result = extract(argv[1], std::nullopt, Ocr::Allowed, Budget { 40000, 40.0 });
            if (runs > 1)
                std::fprintf(stderr, "run %d: %.3f s\n", run, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        if (!*result) {
            std::fprintf(stderr, "%s\n", result->error().description.c_str());
            return 1;
        }
        std::fprintf(stderr, "%s, %zu bytes of text, %zu recognition engines\n", (**result).method.c_str(), (**result).text.size(),
            EngineShelf::shared().made());
        text = std::move((**result).text);
    }
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(1, data, left);
        if (written <= 0)
            return 1;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}
