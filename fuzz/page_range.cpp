#include "base/Text.h"
#include "text/PageRange.h"

#include <cstdint>
#include <cstring>
#include <unordered_set>

// Input: 4 bytes of page count, then the page text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t count;
    std::memcpy(&count, data, 4);
    std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
    if (!nearkit::isValidUtf8(text))   // page texts arrive as JSON strings: always valid UTF-8
        return 0;
    int64_t pageCount = count % 100000;
    auto pages = nearkit::PageRange::parse(text, pageCount);
    if (pages) {
        std::unordered_set<int64_t> seen;
        if (pages->empty() || pages->size() > nearkit::PageRange::kMaxPages)
            __builtin_trap();
        for (int64_t page : *pages) {
            if (page < 1 || page > pageCount || !seen.insert(page).second)
                __builtin_trap();
        }
    } else if (pages.error().description.empty()) {
        __builtin_trap();
    }
    return 0;
}
