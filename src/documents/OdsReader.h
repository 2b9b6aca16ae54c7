#pragma once

#include "base/Result.h"

#include <cstddef>
#include <string>

namespace nearkit {

// An OpenDocument spreadsheet (.ods) as text from its content.xml (consumed), laid out as
// SpreadsheetCells.h describes. Typed cells show their stored value (numbers as stored, TRUE and
// FALSE, ISO 8601 dates and durations); text cells are read as every OpenDocument text is
// (OdfText). Each sheet stops taking cells once its text passes `maxSheetBytes`.
Result<std::string> odsText(std::string contentXml, size_t maxSheetBytes);

}
