/*
 * Builds HWP 5 record streams and compound files, and whole HWP 3 files, as byte strings for
 * tests. In the hwp namespace, record() wraps each payload in a packed header. paragraph,
 * placedTable and control each emit a paragraph header record, then its text record one level
 * deeper, then any child records deeper still. writeHwp collects the streams by name, deflates
 * them when asked, enciphers them through viewTextStream in distribution mode, and passes them to
 * writeCompoundFile. In hwp3, Characters values are joined with operator+ and wrapped by
 * paragraph(), and file() places the paragraphs after a fixed head, an info block and one font and
 * style block.
 */
#include "support/HwpBuilder.h"

#include "base/Text.h"
#include "documents/HwpDistribution.h"
#include "documents/JohabCharacters.h"
#include "wrap/gsf/CompoundFile.h"
#include "wrap/nettle/Aes128.h"
#include "wrap/zlib/Deflate.h"

#include <algorithm>
#include <map>

namespace nearkit::test {

namespace {

// Writes the low 16 bits little-endian and drops higher bits, so 0x12345 becomes the bytes 45 23.
void put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first, so the whole value is little-endian: 0x05000300 is written as 00 03 00 05.
void put32(std::string& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Eight 16-bit units: the unit, the 32-bit id as two units, four zero units, and the unit again.
// Callers count characters as byte size / 2, so this counts as eight.
void wideControl(std::string& out, uint16_t unit, uint32_t id = 0)
{
    put16(out, unit);
    put32(out, id);
    for (int i = 0; i < 4; ++i)
        put16(out, 0);
    put16(out, unit);
}

// Packs the four characters big-endian, with the first in the top byte. Since put32 writes
// little-endian, the id's characters appear reversed in the stream.
uint32_t controlId(const char (&id)[5])
{
    return (uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) | (uint32_t(uint8_t(id[2])) << 8)
        | uint32_t(uint8_t(id[3]));
}

}

namespace hwp {

namespace {

// The payload is 22 bytes: the character count in 16-bit units including the end mark, a zero
// control mask, a zero shape, and 12 zero bytes.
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

// The header packs the tag into bits 0-9, the level into bits 10-19 and the size into bits 20-31
// with plain OR. A tag or level of 1024 or more would overlap the next field.
std::string record(uint32_t tag, uint32_t level, std::string_view payload)
{
    std::string out;
    uint32_t size = static_cast<uint32_t>(payload.size());
    put32(out, tag | (level << 10) | (std::min<uint32_t>(size, 0xFFF) << 20));
    // A size field of 0xFFF means a 32-bit size follows. A 100-byte payload gets one 4-byte
    // header. A 5000-byte payload, or one of exactly 0xFFF bytes, gets 0xFFF in the field plus the
    // real size.
    if (size >= 0xFFF)
        put32(out, size);
    out.append(payload);
    return out;
}

std::string paragraphUnits(std::string_view utf8)
{
    std::string out;
    // nextCodePoint decodes one UTF-8 code point and moves at past it.
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = nextCodePoint(utf8, at);
        if (c == '\t') {
            wideControl(out, 9);
        } else if (c == '\n') {
            put16(out, 10);
        } else if (c >= 0x10000) {
            // UTF-16 surrogate pair. For example, U+1F600 gives 0xF600 after subtracting 0x10000,
            // so 0xD800+0x3D = 0xD83D, then 0xDC00+0x200 = 0xDE00.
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
    // The end mark is appended before counting, so "ab" gives a header count of 3.
    put16(units, 13);
    return paragraphHeader(level, static_cast<uint32_t>(units.size() / 2)) + record(kParagraphText, level + 1, units);
}

// Each cell sits at its own row and column with a span of 1. The column count is the longest row,
// so {{a,b},{c}} makes a 2×2 table holding three cells.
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
    // The anchor is the eight-unit table control plus the end mark: nine characters.
    wideControl(anchor, 11, controlId("tbl "));
    put16(anchor, 13);
    std::string out = paragraphHeader(level, static_cast<uint32_t>(anchor.size() / 2)) + record(kParagraphText, level + 1, anchor);

    std::string control;
    put32(control, controlId("tbl "));
    control += std::string(40, '\0');   // the common object properties
    out += record(kControlHeader, level + 1, control);

    // The table payload holds a zero word, the row and column counts, a zero unit and 8 zero
    // bytes. Then comes one count per row of the cells starting in that row, then the border fill.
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

    // Cells are written in the order given, each as a list header and then its paragraph. Both are
    // at level+2, so the cell text record is at level+3.
    for (const PlacedCell& placed : cells) {
        std::string cell;
        // The list header stores the column before the row, then the column span and the row span,
        // then 20 zero bytes.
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

std::string control(uint32_t level, const char (&id)[5], std::string_view utf8, std::string_view before, std::string_view after)
{
    std::string_view name(id, 4);
    std::string anchor = paragraphUnits(before);
    // Footnote and endnote ids take control unit 17; every other id takes 16.
    wideControl(anchor, name == "fn  " || name == "en  " ? 17 : 16, controlId(id));
    anchor += paragraphUnits(after);
    put16(anchor, 13);
    std::string out = paragraphHeader(level, static_cast<uint32_t>(anchor.size() / 2)) + record(kParagraphText, level + 1, anchor);
    out += record(kParagraphText + 1, level + 1, std::string(8, '\0'));   // the character shapes, which come between
    std::string header;
    put32(header, controlId(id));
    // This control header carries only the id and 8 zero bytes, unlike the 40 bytes after a
    // table's id.
    header += std::string(8, '\0');
    out += record(kControlHeader, level + 1, header);
    std::string list;
    // A shorter list header than a cell's: a paragraph count of 1, a zero unit and zero
    // attributes, with no place or span fields.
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
    // The signature is padded to 32 bytes. The version goes at offset 32 and the flag word at 36;
    // compressed plus distribution gives flags 5. The header is then zero-filled to 256 bytes.
    header.resize(32, '\0');
    put32(header, options.version);
    put32(header, (options.compressed ? 1u : 0u) | (options.passwordProtected ? 2u : 0u) | (options.distribution ? 4u : 0u));
    header.resize(256, '\0');
    return header;
}

std::string viewTextStream(std::string_view section, uint32_t seed)
{
    nettle::Aes128::Key key;
    // The key bytes come from their index alone, so every seed enciphers with the same key.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0xA0 + 7 * i);
    std::array<uint8_t, kHwpDistributionRecordBytes> plain;
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 13 + 5);   // what surrounds the key does not matter
    // The key is placed at the offset that hwpDistributionKeyOffset gives for the seed, and the
    // rest of the record keeps the filler pattern.
    std::copy(key.begin(), key.end(), plain.begin() + static_cast<std::ptrdiff_t>(hwpDistributionKeyOffset(seed)));
    auto mask = hwpDistributionMask(seed);
    std::string scrambled;
    put32(scrambled, seed);
    // The first four bytes of plain are not written out; the seed takes their place unmasked. This
    // keeps the record the full kHwpDistributionRecordBytes long.
    for (size_t i = 4; i < plain.size(); ++i)
        scrambled += static_cast<char>(plain[i] ^ mask[i]);

    std::string padded(section);
    // The section is zero-padded to whole cipher blocks, so a 33-byte section becomes 48 bytes
    // with 16-byte blocks.
    padded.resize((padded.size() + nettle::Aes128::kBlockBytes - 1) / nettle::Aes128::kBlockBytes * nettle::Aes128::kBlockBytes, '\0');
    // The ciphertext follows the level-0 distribution record directly, with no record header of
    // its own.
    return record(kHwpDistributionRecordTag, 0, scrambled) + nettle::Aes128(key).encryptBlocks(padded);
}

Status<> writeHwp(const std::string& path, const std::vector<std::string>& sections, const FileOptions& options)
{
    // std::map keeps the streams sorted by name, and each name appears only once.
    std::map<std::string, std::string> streams;
    streams["FileHeader"] = fileHeader(options);
    // DocInfo has no content: a raw deflate of nothing when compressed, otherwise an empty stream.
    streams["DocInfo"] = options.compressed ? zlib::deflateRaw("") : std::string();
    for (size_t i = 0; i < sections.size(); ++i) {
        // Compression happens before encryption, so distribution streams encipher deflated bytes.
        // Sections are numbered from 0.
        std::string stored = options.compressed ? zlib::deflateRaw(sections[i]) : sections[i];
        if (options.distribution)
            streams["ViewText/Section" + std::to_string(i)] = viewTextStream(stored, options.distributionSeed);
        else
            streams["BodyText/Section" + std::to_string(i)] = std::move(stored);
    }
    return gsf::writeCompoundFile(path, streams);
}

}

namespace hwp3 {

namespace {

// Sizes of the character shape and paragraph shape blocks, which are always written as zeros here.
constexpr size_t kCharacterShapeBytes = 31;
constexpr size_t kParagraphShapeBytes = 187;

// Special characters whose data follows their code, four bytes and the code again; the
// paragraph counts these eight bytes as four characters.
Characters special(uint16_t code, std::string_view data)
{
    // The data is appended after the eight bytes but adds nothing to the count, which stays 4
    // whatever its length.
    Characters out;
    put16(out.bytes, code);
    put32(out.bytes, 0);
    put16(out.bytes, code);
    out.bytes.append(data);
    out.count = 4;
    return out;
}

// 43 zero bytes. They end each cell's and the footnote's paragraph list, the box's empty caption,
// and the file's paragraph list.
std::string endOfList() { return std::string(12 + kCharacterShapeBytes, '\0'); }

}

// left is taken by value, so the result is a copy with right's bytes appended and the counts
// added.
Characters operator+(Characters left, const Characters& right)
{
    left.bytes += right.bytes;
    left.count += right.count;
    return left;
}

Characters text(std::string_view utf8)
{
    Characters out;
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = nextCodePoint(utf8, at);
        if (c == '\t') {
            put16(out.bytes, 9);
            put16(out.bytes, 0);   // width
            put16(out.bytes, 0);   // leader
            put16(out.bytes, 9);
            out.count += 4;
            continue;
        }
        // Syllables from U+AC00 to U+D7A3 become Johab. Every other code point is cast to 16 bits
        // as it stands.
        put16(out.bytes, c >= 0xAC00 && c <= 0xD7A3 ? johabOfSyllable(c) : static_cast<uint16_t>(c));
        ++out.count;
    }
    return out;
}

Characters code(uint16_t unit)
{
    Characters out;
    put16(out.bytes, unit);
    out.count = 1;
    return out;
}

Characters box(const std::vector<std::string>& cells)
{
    // The cell count is written little-endian at bytes 80 and 81. Each cell then adds 27 zero
    // bytes, and the cells' paragraphs follow after all of those.
    std::string data(84, '\0');   // the box information: its cell count at 80
    data[80] = static_cast<char>(cells.size() & 0xFF);
    data[81] = static_cast<char>(cells.size() >> 8);
    data += std::string(27 * cells.size(), '\0');
    for (const std::string& cell : cells)
        data += paragraph(text(cell)) + endOfList();
    data += endOfList();   // no caption
    return special(10, data);
}

Characters footnote(std::string_view utf8) { return special(17, std::string(14, '\0') + paragraph(text(utf8)) + endOfList()); }

// The stored count is the characters' count plus one for the end mark 13, so text("ab") stores 3.
// Then come 232 zero bytes of shapes and line before the character bytes.
std::string paragraph(const Characters& characters)
{
    std::string out;
    out += '\0';   // a paragraph shape of its own follows
    put16(out, characters.count + 1);
    put16(out, 1);   // lines
    out += '\0';   // no character shapes of its own
    out += '\0';
    put32(out, 0);
    out += '\0';
    out += std::string(kCharacterShapeBytes + kParagraphShapeBytes + 14, '\0');   // shapes and the line
    out += characters.bytes;
    put16(out, 13);
    return out;
}

std::string file(const std::vector<std::string>& paragraphs, const FileOptions& options)
{
    std::string info(128, '\0');
    // Only these two bytes of the 128-byte info block are set: the password flag at 96 and the
    // compression flag at 124.
    info[96] = options.passwordProtected ? 1 : 0;
    info[124] = options.compressed ? 1 : 0;
    std::string body;
    // Seven font groups, each with a count of 1 and one zeroed 40-byte entry, then one style with
    // zeroed shapes.
    for (int language = 0; language < 7; ++language) {
        put16(body, 1);
        body += std::string(40, '\0');
    }
    put16(body, 1);
    body += std::string(20 + kCharacterShapeBytes + kParagraphShapeBytes, '\0');
    for (const std::string& paragraph : paragraphs)
        body += paragraph;
    body += endOfList();
    body += std::string(8, '\0');   // the end of the additional information blocks
    // The head string is taken with an explicit length of 30. The 1008 zero bytes follow the info
    // block, and only the body is deflated.
    return std::string("HWP Document File V3.00 \x1A\x01\x02\x03\x04\x05", 30) + info + std::string(1008, '\0')
        + (options.compressed ? zlib::deflateRaw(body) : body);
}

}

}
