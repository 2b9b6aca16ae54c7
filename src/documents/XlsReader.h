#pragma once

#include "base/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit {

// An Excel 5–2003 workbook (.xls) as text, laid out as SpreadsheetCells.h describes: every sheet
// in workbook order under its "Sheet:" line, hidden ones marked, numbers as stored, dates and
// times as ISO 8601. The file is bounded before the library reads it whole. An encrypted
// workbook fails with an error of kind PasswordProtected.
Result<std::string> readXls(const std::string& path, size_t maxSheetBytes);

// What the workbook's global records say before any cell is read.
struct XlsGlobals {
    struct Sheet {
        bool hidden = false;
        bool worksheet = true;   // not a chart, macro or dialog sheet
    };
    bool encrypted = false;
    std::vector<Sheet> sheets;    // in workbook order
    uint64_t cellPositions = 0;   // the cells the sheets' stated extents span, which the library allocates
};

// From the workbook stream ("Workbook" of BIFF8, "Book" of BIFF5); fails when it holds no BIFF records.
Result<XlsGlobals> xlsGlobals(std::string_view workbookStream);

}
