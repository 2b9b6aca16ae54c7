// The .ppt record reader (PowerPoint 97–2003) on any pair of streams. The input is the Current User
// stream's length (2 bytes, little-endian), that stream, then the PowerPoint Document stream.
#include "base/Text.h"
#include "documents/PptReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t length = data[0] | (data[1] << 8);
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    length = std::min(length, rest.size());
    // A small text limit, so that the fuzzer reaches the stop at the limit too.
    auto text = nearkit::pptText(rest.substr(length), rest.substr(0, length), 1 << 16);
    if (text && !nearkit::isValidUtf8(*text))
        std::abort();
    return 0;
}
