#pragma once

#include "base/Json.h"
#include "base/Result.h"

#include <string>

namespace nearkit::TextExtractor {

// The information of `local_pdf_info` as a JSON object (keys sorted when written). A file that is
// no PDF is refused with the unsupported-type sentence, which names `readableKinds`.
nearkit::Result<Json> pdfInfo(const std::string& path, const std::string& readableKinds);

}
