// The spreadsheet cell readers on any sheet: the first byte chooses the .xlsx worksheet reader
// (with a few shared strings and a date style, its rows parsed in slices of a size the byte also
// chooses) or the .ods content reader; the rest is the XML.
#include "base/Text.h"
#include "documents/OdsReader.h"
#include "documents/XlsxReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    // A small budget keeps hostile repeats from spending the fuzzer's time; the reader must stop at it.
    constexpr size_t kBudget = 1 << 16;
    nearkit::Result<std::string> text = std::string();
    if (data[0] & 1) {
        text = nearkit::odsText(std::move(xml), kBudget);
    } else {
        static const nearkit::WorkbookCells cells { { "one", "두 번째", "" }, { "General", "yyyy-mm-dd", "#,##0.00;[Red]-0.0%", "# ?/?", "[h]:mm:ss.00" }, (data[0] & 2) != 0 };
        text = nearkit::xlsxSheetText(std::move(xml), cells, kBudget, size_t(data[0] >> 2) * 16);
    }
    if (text && !nearkit::isValidUtf8(*text))
        std::abort();
    return 0;
}
