#pragma once

#include "base/Result.h"
#include "text/DocumentLimits.h"

#include <string>
#include <string_view>

namespace nearkit {

// The plain text of a document, chosen by its lower-cased extension: docx, doc, odt, rtf, rtfd
// (a package folder whose text is its TXT.rtf), hwp, hwpx, xlsx, ods, pptx, odp or epub. Fails
// when the file cannot be read or is not a readable document of that kind; an HWP file that opens
// but cannot be read fails with the error kind that says why (see readHwp). Readers that can stop early
// (spreadsheets, per sheet) stop once their text passes `maxTextBytes`: the caller cannot use more.
Result<std::string> readDocument(const std::string& path, std::string_view extension, size_t maxTextBytes = kMaxMemberBytes);

}
