// Extracts one file as local_extract_text would, and writes the text to standard output: the
// Nearkit side of bench/documents-and-encodings.sh, measured as a whole process.
#include "extract/TextExtractor.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    using namespace nearkit::TextExtractor;
    auto result = extract(argv[1], std::nullopt, Ocr::Allowed, Budget { 40000, 40.0 });
    if (!result) {
        std::fprintf(stderr, "%s\n", result.error().description.c_str());
        return 1;
    }
    std::fprintf(stderr, "%s, %zu bytes of text\n", result->method.c_str(), result->text.size());
    const char* data = result->text.data();
    size_t left = result->text.size();
    while (left > 0) {
        ssize_t written = ::write(1, data, left);
        if (written <= 0)
            return 1;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}
