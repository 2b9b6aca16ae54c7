#pragma once

#include "base/Result.h"
#include "text/DocumentLimits.h"
#include "text/NotedText.h"

#include <string>
#include <string_view>

namespace nearkit {

// The plain text of a document, chosen by its lower-cased extension: docx, doc, odt, rtf, rtfd
// (a package folder whose text is its TXT.rtf), hwp, hwpx, xls, xlsx, ods, ppt, pptx, odp or epub. Fails
// when the file cannot be read or is not a readable document of that kind; an HWP file that opens
// but cannot be read fails with the error kind that says why (see readHwp). Readers that can stop early
// (spreadsheets, per sheet) stop once their text passes `maxTextBytes`: the caller cannot use more.
Result<std::string> readDocument(const std::string& path, std::string_view extension, size_t maxTextBytes = kMaxMemberBytes);

// The same with the footnotes and endnotes of .docx, .odt, HWP and HWPX documents kept apart,
// each at the place of its mark, so that pages can end with the notes of their marks. The plain
// form above is this text with every note at its end.
Result<NotedText> readDocumentWithNotes(const std::string& path, std::string_view extension, size_t maxTextBytes = kMaxMemberBytes);

}
