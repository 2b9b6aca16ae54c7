// The HWP 3 reader on any file; the seeds are whole files the test builder wrote, so that
// mutations reach the paragraph lists.
#include "base/Text.h"
#include "documents/Hwp3Reader.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto text = nearkit::readHwp3(bytes);
    if (text && !nearkit::isValidUtf8(*text))
        std::abort();
    return 0;
}
