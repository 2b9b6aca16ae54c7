// Deciphering a distribution document's view text, then reading what comes out as the records it
// should be (inflated first when the stream's first byte says the document is compressed).
#include "base/Text.h"
#include "documents/HwpDistribution.h"
#include "documents/HwpReader.h"
#include "text/PlainText.h"
#include "wrap/zlib/Deflate.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto records = nearkit::decryptHwpViewText(stream);
    if (!records)
        return 0;
    if (data[0] & 1) {
        auto inflated = nearkit::zlib::inflateRaw(*records, 1 << 20);
        if (!inflated)
            return 0;
        records = std::move(*inflated);
    }
    nearkit::PlainText text;
    auto read = nearkit::hwpSectionText(*records, text);
    if (read && !nearkit::isValidUtf8(text.text()))
        std::abort();
    return 0;
}
