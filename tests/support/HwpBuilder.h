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

// A control at `level` ("head", "fn  ", ...) holding one paragraph of `utf8` a level deeper.
std::string control(uint32_t level, const char (&id)[5], std::string_view utf8);

struct FileOptions {
    bool compressed = true;
    bool passwordProtected = false;
    bool distribution = false;
    uint32_t version = 0x05000300;
};

std::string fileHeader(const FileOptions& options);

// An HWP file with one BodyText section per element of `sections` (records, uncompressed).
Status<> writeHwp(const std::string& path, const std::vector<std::string>& sections, const FileOptions& options = {});

}

}
