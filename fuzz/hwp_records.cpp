// The HWP body-text record reader on any section. The first byte chooses whether the rest is
// taken as raw-deflated (as compressed documents store sections) or as the records themselves.
#include "base/Text.h"
#include "documents/HwpReader.h"
#include "text/PlainText.h"
#include "wrap/zlib/Deflate.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string records(rest);
    if (data[0] & 1) {
        auto inflated = nearkit::zlib::inflateRaw(rest, 1 << 20);
        if (!inflated)
            return 0;
        records = std::move(*inflated);
    }
    nearkit::PlainText text;
    auto read = nearkit::hwpSectionText(records, text);
    if (read && !nearkit::isValidUtf8(text.text()))
        std::abort();
    return 0;
}
