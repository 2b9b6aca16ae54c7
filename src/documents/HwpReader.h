#pragma once

#include "base/Result.h"
#include "text/NotedText.h"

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

// The footnotes and endnotes numbered so far, carried from one section to the next.
struct HwpNoteCount {
    int footnotes = 0;
    int endnotes = 0;
};

// Adds the text of one BodyText section, given as its (decompressed) records, to `text`:
// paragraphs and line breaks as line feeds, tabs as tabs, table cells tab-separated and rows on
// lines of their own, footnotes and endnotes as notes of `text` where their marks stand; headers,
// footers and hidden comments are left out. Records are walked in one pass with an explicit
// stack, so nesting costs no recursion (but for notes in notes, which stop a few deep). Fails
// when a record's size runs past the end of the section.
Status<> hwpSectionText(std::string_view records, PlainText& text);
Status<> hwpSectionText(std::string_view records, PlainText& text, HwpNoteCount& notes);

// The text of an HWP file, with its notes. Of HWP 5.x: every BodyText section in order (a distribution
// document's deciphered ViewText sections), each inflated (when the header says so) up to the
// member cap; of HWP 3.x, what readHwp3 reads. Fails with an error of kind PasswordProtected for
// files locked with a password, ViewingOnly for a distribution document whose sections carry no
// key, OtherFormat for versions before 3, and a plain error for anything else that is no
// readable HWP file.
Result<NotedText> readHwp(std::string fileBytes);

}
