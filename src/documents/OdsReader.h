#pragma once

#include "base/Result.h"

#include <cstddef>
#include <string>

namespace nearkit {

// An OpenDocument spreadsheet (.ods) as text from its content.xml and styles.xml (both consumed;
// no styles part is an empty one), laid out as SpreadsheetCells.h describes. Typed cells show as
// their number style shows them (OdsNumberStyles: percent, currency, fractions, durations…),
// TRUE and FALSE, ISO 8601 dates and times of day, and their stored value where the style is
// one this does not read; text cells are read as every OpenDocument text is (OdfText). Each
// sheet stops taking cells once its text passes `maxSheetBytes`.
Result<std::string> odsText(std::string contentXml, size_t maxSheetBytes, std::string stylesXml = {});

}
