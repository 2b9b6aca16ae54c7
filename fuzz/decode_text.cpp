// decodeText and the text sniff on any bytes: whatever they accept must be valid UTF-8.
#include "base/Text.h"
#include "text/TextDecoding.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    nearkit::TextExtractor::looksLikeTextBytes(bytes);
    auto decoded = nearkit::TextExtractor::decodeText(std::move(bytes));
    if (decoded && !nearkit::isValidUtf8(decoded->text))
        std::abort();
    return 0;
}
