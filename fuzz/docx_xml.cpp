// The walker of word/document.xml on any bytes.
#include "documents/DocxReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto text = nearkit::docxBodyText(std::string(reinterpret_cast<const char*>(data), size));
    (void)text;
    return 0;
}
