// The walker of an OpenDocument content.xml on any bytes.
#include "documents/OdtReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto text = nearkit::odtBodyText(std::string(reinterpret_cast<const char*>(data), size));
    (void)text;
    return 0;
}
