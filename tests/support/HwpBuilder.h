#pragma once

#include "base/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::test {

// Writes HWP 5 records and files for tests, fuzz seeds and benchmarks: no program on this machine
// writes the format.
namespace hwp {

inline constexpr uint32_t kParagraphHeader = 0x10 + 50;
inline constexpr uint32_t kParagraphText = 0x10 + 51;
inline constexpr uint32_t kControlHeader = 0x10 + 55;
inline constexpr uint32_t kListHeader = 0x10 + 56;
inline constexpr uint32_t kTable = 0x10 + 61;

// One record: header (with the extended size form when the payload needs it) and payload.
std::string record(uint32_t tag, uint32_t level, std::string_view payload);

// UTF-16LE code units of UTF-8 text; "\t" becomes the eight-unit tab control and "\n" a line break.
std::string paragraphUnits(std::string_view utf8);

// A paragraph at `level` holding `utf8` and its end mark.
std::string paragraph(uint32_t level, std::string_view utf8);

// A paragraph at `level` anchoring a table whose rows hold the given cells, one paragraph each.
std::string table(uint32_t level, const std::vector<std::vector<std::string>>& rows);

// A cell at the place its list header states, spanning `columns` and `rows`.
struct PlacedCell {
    uint16_t row;
    uint16_t column;
    uint16_t columns;
    uint16_t rows;
    std::string text;
};

// A paragraph at `level` anchoring a table of `rowCount` rows and `columnCount` columns whose
// cells, in reading order, state their places and spans as merged cells do.
std::string placedTable(uint32_t level, uint16_t rowCount, uint16_t columnCount, const std::vector<PlacedCell>& cells);

// A paragraph at `level` of `before`, a control ("head", "fn  ", ...) and `after`; the control
// holds one paragraph of `utf8` a level deeper.
std::string control(uint32_t level, const char (&id)[5], std::string_view utf8, std::string_view before = "", std::string_view after = "");

struct FileOptions {
    bool compressed = true;
    bool passwordProtected = false;
    bool distribution = false;   // sections go to ViewText, enciphered as distribution documents are
    uint32_t distributionSeed = 0x2F3A5B17;
    uint32_t version = 0x05000300;
};

std::string fileHeader(const FileOptions& options);

// A distribution document's ViewText stream for a section (deflated already when the document is
// compressed): the distribution record carrying the key, scrambled with `seed`, then the section
// enciphered with AES-128 in ECB mode.
std::string viewTextStream(std::string_view section, uint32_t seed);

// An HWP file with one BodyText section per element of `sections` (records, uncompressed).
Status<> writeHwp(const std::string& path, const std::vector<std::string>& sections, const FileOptions& options = {});

}

// Writes HWP 3 files as the format's description lays them out.
namespace hwp3 {

// Characters of a paragraph: their bytes and what the paragraph's character count counts of them.
struct Characters {
    std::string bytes;
    uint32_t count = 0;
};
Characters operator+(Characters left, const Characters& right);

// ASCII as itself, Hangul syllables in Johab, "\t" as the tab special character.
Characters text(std::string_view utf8);
// One character code as it stands (a Johab symbol or Hanja, or any other code).
Characters code(uint16_t unit);
// A table whose cells each hold one paragraph.
Characters box(const std::vector<std::string>& cells);
// A footnote holding one paragraph.
Characters footnote(std::string_view utf8);

// A paragraph of the characters and its end.
std::string paragraph(const Characters& characters);

struct FileOptions {
    bool compressed = true;
    bool passwordProtected = false;
};
// The whole file: its head, fonts, one style, the paragraphs and the end of their list.
std::string file(const std::vector<std::string>& paragraphs, const FileOptions& options = {});

}

}
