// The RTF reader on any bytes: it must end, and what it yields must be valid UTF-8.
#include "base/Text.h"
#include "documents/RtfReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto text = nearkit::rtfText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (text && !nearkit::isValidUtf8(*text))
        std::abort();
    return 0;
}
