// Extracts one file as local_extract_text would, and writes the text to standard output: the
// Nearkit side of bench/documents-and-encodings.sh and bench/formats-bench.sh, measured as a whole
// process. With --whole, a document's whole text as the search's indexer reads it, without the
// answer's budget.
#include "extract/DocumentReader.h"
#include "extract/TextExtractor.h"

#include <cstdio>
#include <string_view>
#include <unistd.h>

int main(int argc, char** argv)
{
    bool whole = argc == 3 && std::string_view(argv[1]) == "--whole";
    if (argc != 2 && !whole) {
        std::fprintf(stderr, "usage: %s [--whole] FILE\n", argv[0]);
        return 2;
    }
    using namespace nearkit::TextExtractor;
    std::string text;
    if (whole) {
        auto read = nearkit::readDocument(argv[2], lowercasedExtension(argv[2]));
        if (!read) {
            std::fprintf(stderr, "%s\n", read.error().description.c_str());
            return 1;
        }
        text = std::move(*read);
    } else {
        auto result = extract(argv[1], std::nullopt, Ocr::Allowed, Budget { 40000, 40.0 });
        if (!result) {
            std::fprintf(stderr, "%s\n", result.error().description.c_str());
            return 1;
        }
        std::fprintf(stderr, "%s, %zu bytes of text\n", result->method.c_str(), result->text.size());
        text = std::move(result->text);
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
