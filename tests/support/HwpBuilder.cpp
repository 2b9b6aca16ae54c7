#include "support/HwpBuilder.h"

#include "base/Text.h"
#include "wrap/gsf/CompoundFile.h"
#include "wrap/zlib/Deflate.h"

#include <algorithm>
#include <map>

namespace nearkit::test::hwp {

namespace {

void put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void wideControl(std::string& out, uint16_t unit, uint32_t id = 0)
{
    put16(out, unit);
    put32(out, id);
    for (int i = 0; i < 4; ++i)
        put16(out, 0);
    put16(out, unit);
}

uint32_t controlId(const char (&id)[5])
{
    return (uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) | (uint32_t(uint8_t(id[2])) << 8)
        | uint32_t(uint8_t(id[3]));
}

std::string paragraphHeader(uint32_t level, uint32_t characters)
{
    std::string payload;
    put32(payload, characters);
    put32(payload, 0);   // control mask
    put16(payload, 0);   // paragraph shape
    payload += std::string(12, '\0');
    return record(kParagraphHeader, level, payload);
}

}

std::string record(uint32_t tag, uint32_t level, std::string_view payload)
{
    std::string out;
    uint32_t size = static_cast<uint32_t>(payload.size());
    put32(out, tag | (level << 10) | (std::min<uint32_t>(size, 0xFFF) << 20));
    if (size >= 0xFFF)
        put32(out, size);
    out.append(payload);
    return out;
}

std::string paragraphUnits(std::string_view utf8)
{
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = nextCodePoint(utf8, at);
        if (c == '\t') {
            wideControl(out, 9);
        } else if (c == '\n') {
            put16(out, 10);
        } else if (c >= 0x10000) {
            put16(out, 0xD800 + ((c - 0x10000) >> 10));
            put16(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put16(out, c);
        }
    }
    return out;
}

std::string paragraph(uint32_t level, std::string_view utf8)
{
    std::string units = paragraphUnits(utf8);
    put16(units, 13);
    return paragraphHeader(level, static_cast<uint32_t>(units.size() / 2)) + record(kParagraphText, level + 1, units);
}

std::string table(uint32_t level, const std::vector<std::vector<std::string>>& rows)
{
    std::vector<PlacedCell> cells;
    size_t columns = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        columns = std::max(columns, rows[r].size());
        for (size_t c = 0; c < rows[r].size(); ++c)
            cells.push_back({ static_cast<uint16_t>(r), static_cast<uint16_t>(c), 1, 1, rows[r][c] });
    }
    return placedTable(level, static_cast<uint16_t>(rows.size()), static_cast<uint16_t>(columns), cells);
}

std::string placedTable(uint32_t level, uint16_t rowCount, uint16_t columnCount, const std::vector<PlacedCell>& cells)
{
    std::string anchor;
    wideControl(anchor, 11, controlId("tbl "));
    put16(anchor, 13);
    std::string out = paragraphHeader(level, static_cast<uint32_t>(anchor.size() / 2)) + record(kParagraphText, level + 1, anchor);

    std::string control;
    put32(control, controlId("tbl "));
    control += std::string(40, '\0');   // the common object properties
    out += record(kControlHeader, level + 1, control);

    std::string shape;
    put32(shape, 0);
    put16(shape, rowCount);
    put16(shape, columnCount);
    put16(shape, 0);
    shape += std::string(8, '\0');
    for (uint16_t row = 0; row < rowCount; ++row)
        put16(shape, static_cast<uint32_t>(std::count_if(cells.begin(), cells.end(), [&](const PlacedCell& cell) { return cell.row == row; })));
    put16(shape, 1);   // border fill
    out += record(kTable, level + 2, shape);

    for (const PlacedCell& placed : cells) {
        std::string cell;
        put16(cell, 1);   // paragraphs
        put16(cell, 0);
        put32(cell, 0);   // attributes
        put16(cell, placed.column);
        put16(cell, placed.row);
        put16(cell, placed.columns);
        put16(cell, placed.rows);
        cell += std::string(20, '\0');
        out += record(kListHeader, level + 2, cell);
        out += paragraph(level + 2, placed.text);
    }
    return out;
}

std::string control(uint32_t level, const char (&id)[5], std::string_view utf8)
{
    std::string anchor;
    wideControl(anchor, 16, controlId(id));
    put16(anchor, 13);
    std::string out = paragraphHeader(level, static_cast<uint32_t>(anchor.size() / 2)) + record(kParagraphText, level + 1, anchor);
    std::string header;
    put32(header, controlId(id));
    header += std::string(8, '\0');
    out += record(kControlHeader, level + 1, header);
    std::string list;
    put16(list, 1);
    put16(list, 0);
    put32(list, 0);
    out += record(kListHeader, level + 2, list);
    out += paragraph(level + 2, utf8);
    return out;
}

std::string fileHeader(const FileOptions& options)
{
    std::string header = "HWP Document File";
    header.resize(32, '\0');
    put32(header, options.version);
    put32(header, (options.compressed ? 1u : 0u) | (options.passwordProtected ? 2u : 0u) | (options.distribution ? 4u : 0u));
    header.resize(256, '\0');
    return header;
}

Status<> writeHwp(const std::string& path, const std::vector<std::string>& sections, const FileOptions& options)
{
    std::map<std::string, std::string> streams;
    streams["FileHeader"] = fileHeader(options);
    streams["DocInfo"] = options.compressed ? zlib::deflateRaw("") : std::string();
    for (size_t i = 0; i < sections.size(); ++i) {
        std::string name = "BodyText/Section" + std::to_string(i);
        streams[name] = options.compressed ? zlib::deflateRaw(sections[i]) : sections[i];
    }
    return gsf::writeCompoundFile(path, streams);
}

}
