// The .doc piece-table reader (Word 6.0 to 2003) on any pair of streams. The input is the WordDocument
// stream's length (4 bytes, little-endian), that stream, then the table stream.
#include "base/Text.h"
#include "documents/DocReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    size_t length = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<size_t>(data[3]) << 24);
    std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    length = std::min(length, rest.size());
    auto text = nearkit::docText(rest.substr(0, length), rest.substr(length));
    if (text && !nearkit::isValidUtf8(*text))
        std::abort();
    return 0;
}
