#pragma once

#include "base/Result.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nearkit {

namespace zip {
class ZipArchive;
}

// An Office Open XML workbook (.xlsx) as text, laid out as SpreadsheetCells.h describes. Cells
// show shared and inline strings, numbers as their number format shows them (shownNumber: ISO
// 8601 dates and times, percent, currency, fractions, durations…), TRUE and FALSE, and the
// cached value of a formula. Each sheet stops taking cells once its text passes `maxSheetBytes`.
Result<std::string> xlsxText(const zip::ZipArchive& package, size_t maxSheetBytes);

// What the cells of an .xlsx worksheet refer to.
struct WorkbookCells {
    std::vector<std::string> sharedStrings;
    // By cell style index: the style's number format code, empty where it is not known. Cells of
    // a style beyond them (a workbook without styles) show as General.
    std::vector<std::string> formatCodes;
    bool from1904 = false;
};

// The rows of one .xlsx worksheet (consumed), without its name line. Rows are parsed in slices
// of about `sliceBytes` (smaller ones for the fuzzer, which reaches the slicing only so).
inline constexpr size_t kSheetSliceBytes = 256 << 10;
Result<std::string> xlsxSheetText(std::string sheetXml, const WorkbookCells& cells, size_t maxBytes, size_t sliceBytes = kSheetSliceBytes);

}
