#include "pdf/PdfDate.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto date = nearkit::TextExtractor::parsePdfDate(text)) {
        std::string written = nearkit::iso8601(*date);
        if (written.empty() || written.back() != 'Z')
            __builtin_trap();
    }
    return 0;
}
