#pragma once

#include "base/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nearkit {

class PlainText;

struct HwpHeader {
    uint32_t version = 0;   // 0xMMnnPPrr: 5.0.3.0 is 0x05000300
    bool compressed = false;
    bool passwordProtected = false;
    bool distribution = false;
};

// The FileHeader stream of an HWP 5 document; fails when it is no such header.
Result<HwpHeader> parseHwpHeader(std::string_view fileHeader);

// Adds the text of one BodyText section, given as its (decompressed) records, to `text`:
// paragraphs and line breaks as line feeds, tabs as tabs, table cells tab-separated and rows on
// lines of their own; headers, footers, notes and hidden comments are left out. Records are walked
// in one pass with an explicit stack, so nesting costs no recursion. Fails when a record's size
// runs past the end of the section.
Status<> hwpSectionText(std::string_view records, PlainText& text);

// The text of an HWP 5.x file: every BodyText section in order, each inflated (when the header
// says so) up to the member cap. Fails with an error of kind PasswordProtected or ViewingOnly
// (a distribution document) for encrypted files, OtherFormat for HWP 3 and older, and a plain
// error for anything else that is no readable HWP 5 file.
Result<std::string> readHwp(std::string fileBytes);

}
