// Recognises grey page bitmaps (binary PGM files) through the OCR pool, all submitted at once and
// taken in order, as a reader recognising ahead does; prints each page's text followed by a form
// feed. Used by bench/ocr-pool-vs-cli.
//
//   OMP_THREAD_LIMIT=1 build/bench/nearkit_bench_ocr_pool page.pgm …

#include "base/ProcessMemory.h"
#include "ocr/OcrPool.h"
#include "support/RenderedPage.h"

#include <cstdio>

using namespace nearkit;

int main(int argc, char** argv)
{
    returnLargeBlocksToTheSystem();   // as the server starts
    std::vector<std::shared_ptr<TextExtractor::OcrTicket>> tickets;
    for (int i = 1; i < argc; ++i)
        tickets.push_back(TextExtractor::OcrPool::shared().submit(test::readPgm(argv[i])));
    for (auto& ticket : tickets) {
        auto text = ticket->take();
        if (!text) {
            std::fprintf(stderr, "%s\n", text.error().description.c_str());
            return 1;
        }
        std::printf("%s\n\f", text->c_str());
    }
}
