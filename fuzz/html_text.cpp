// The HTML reader of imported .docx chunks on any bytes: its nesting bound must keep every input
// within the parser's quick range, and its text must be valid UTF-8.
#include "base/Text.h"
#include "documents/HtmlRenderer.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto text = nearkit::htmlText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (text && !nearkit::isValidUtf8(*text))
        std::abort();
    return 0;
}
