#include "documents/DocReader.h"

#include "base/LittleEndian.h"
#include "base/Text.h"
#include "text/DocumentLimits.h"
#include "text/PlainText.h"
#include "wrap/gsf/CompoundFile.h"
#include "wrap/icu/TextCodec.h"

#include <cstdint>
#include <vector>

namespace nearkit {

namespace {

// Offsets into the file information block at the start of the WordDocument stream. Word 6.0 and
// Word 95 share the first fields with Word 97 and lay out the rest differently.
constexpr size_t kIdentOffset = 0x00;
constexpr size_t kVersionOffset = 0x02;
constexpr size_t kLanguageOffset = 0x06;
constexpr size_t kFlagsOffset = 0x0A;
constexpr size_t kShortCountOffset = 0x20;
constexpr size_t kLongCountOffset = 0x3E;
constexpr size_t kMainTextLengthOffset = 0x4C;
constexpr size_t kPairCountOffset = 0x98;
constexpr size_t kClxOffset = 0x1A2;
constexpr size_t kClxLengthOffset = 0x1A6;
constexpr size_t kHeaderLength = 0x1AA;

constexpr size_t kWord6CharacterSetOffset = 0x14;
constexpr size_t kWord6TextStartOffset = 0x18;
constexpr size_t kWord6MainTextLengthOffset = 0x34;
constexpr size_t kWord6ClxOffset = 0x160;
constexpr size_t kWord6ClxLengthOffset = 0x164;
constexpr size_t kWord6HeaderLength = 0x168;

constexpr uint16_t kWordIdent = 0xA5EC;
constexpr uint16_t kWord6Ident = 0xA5DC;
constexpr uint16_t kWord6Version = 101;   // Word 6.0; 104 is Word 95, which keeps its layout
constexpr uint16_t kWord95Version = 104;
constexpr uint16_t kWord97Version = 0x00C0;
constexpr uint16_t kComplexFlag = 0x0004;
constexpr uint16_t kEncryptedFlag = 0x0100;
constexpr uint16_t kTable1Flag = 0x0200;
constexpr uint16_t kMacCharacterSet = 256;
constexpr uint32_t kCompressedFlag = 0x40000000;

Error broken(std::string_view what)
{
    return Error { "Word document: " + std::string(what) };
}

enum class Format { Word6, Word97 };

// Word 6.0 and Word 95 store 8-bit text in the code page of the system that wrote the file, which
// the document's language tells (the Windows code page, or its Mac sibling for a Mac file).
int codePageOfLanguage(uint16_t language, bool mac)
{
    uint16_t primary = language & 0x3FF;
    int codePage = 1252;
    // clang-format off
    switch (primary) {
    case 0x01: case 0x20: case 0x29: codePage = 1256; break;
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x44: case 0x50: codePage = 1251; break;
    case 0x04: codePage = language == 0x0804 || language == 0x1004 ? 936 : 950; break;
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x1C: case 0x24: codePage = 1250; break;
    case 0x08: codePage = 1253; break;
    case 0x0D: codePage = 1255; break;
    case 0x11: codePage = 932; break;
    case 0x12: codePage = 949; break;
    case 0x1A: codePage = language == 0x0C1A || language == 0x1C1A ? 1251 : 1250; break;
    case 0x1E: codePage = 874; break;
    case 0x1F: codePage = 1254; break;
    case 0x25: case 0x26: case 0x27: codePage = 1257; break;
    case 0x2A: codePage = 1258; break;
    case 0x2C: case 0x43: codePage = (language >> 10) == 2 ? 1251 : 1254; break;   // Cyrillic or Latin script
    default: break;
    }
    // clang-format on
    if (!mac)
        return codePage;
    switch (codePage) {
    case 1250: return 10029;
    case 1251: return 10007;
    case 1253: return 10006;
    case 1254: return 10081;
    case 932: return 10001;
    case 936: return 10008;
    case 949: return 10003;
    case 950: return 10002;
    default: return 10000;
    }
}

// What the file information block says about the main text.
struct Header {
    Format format;
    int64_t mainText;     // characters
    uint32_t clxOffset;   // in the table stream (Word 97) or the WordDocument stream (Word 6)
    uint32_t clxLength;
    bool complex;   // Word 6: the text is in pieces; otherwise it starts at textStart
    uint32_t textStart;
    int codePage;   // of 8-bit text
};

Result<Header> readHeader(std::string_view wordDocument)
{
    if (wordDocument.size() < kShortCountOffset)
        return fail(broken("no Word header"));
    uint16_t ident = u16(wordDocument, kIdentOffset), version = u16(wordDocument, kVersionOffset);
    uint16_t flags = u16(wordDocument, kFlagsOffset);
    if ((ident == kWordIdent || ident == kWord6Ident) && version >= kWord6Version && version <= kWord95Version) {
        if (wordDocument.size() < kWord6HeaderLength)
            return fail(broken("header cut short"));
        if (flags & kEncryptedFlag)
            return fail(broken("encrypted"));
        bool mac = u16(wordDocument, kWord6CharacterSetOffset) == kMacCharacterSet;
        return Header { Format::Word6, static_cast<int32_t>(u32(wordDocument, kWord6MainTextLengthOffset)), u32(wordDocument, kWord6ClxOffset),
            u32(wordDocument, kWord6ClxLengthOffset), (flags & kComplexFlag) != 0, u32(wordDocument, kWord6TextStartOffset),
            codePageOfLanguage(u16(wordDocument, kLanguageOffset), mac) };
    }
    if (wordDocument.size() < kHeaderLength || ident != kWordIdent)
        return fail(broken("no Word header"));
    if (version < kWord97Version || u16(wordDocument, kShortCountOffset) != 14 || u16(wordDocument, kLongCountOffset) != 22
        || u16(wordDocument, kPairCountOffset) < 34)
        return fail(broken("older than Word 6"));
    if (flags & kEncryptedFlag)
        return fail(broken("encrypted"));
    return Header { Format::Word97, static_cast<int32_t>(u32(wordDocument, kMainTextLengthOffset)), u32(wordDocument, kClxOffset),
        u32(wordDocument, kClxLengthOffset), true, 0, 1252 };
}

struct Piece {
    std::string_view bytes;
    bool eightBit;   // 8-bit text in the header's code page, else UTF-16LE
};

// The pieces of the main text, in order, each checked against the stream it points into.
Result<std::vector<Piece>> mainTextPieces(const Header& header, std::string_view wordDocument, std::string_view table)
{
    if (header.mainText < 0)
        return fail(broken("negative text length"));
    if (!header.complex) {   // Word 6 saved in full: the text is one run of bytes
        if (header.textStart > wordDocument.size() || static_cast<uint64_t>(header.mainText) > wordDocument.size() - header.textStart)
            return fail(broken("text outside its stream"));
        return std::vector<Piece> { { wordDocument.substr(header.textStart, static_cast<size_t>(header.mainText)), true } };
    }
    if (header.clxOffset > table.size() || header.clxLength > table.size() - header.clxOffset)
        return fail(broken("piece table outside its stream"));
    std::string_view clx = table.substr(header.clxOffset, header.clxLength);

    // Formatting runs (Prc) come first; the piece table (Pcdt) follows.
    size_t at = 0;
    while (at < clx.size() && clx[at] == 0x01) {
        if (at + 3 > clx.size())
            return fail(broken("formatting run cut short"));
        at += 3 + u16(clx, at + 1);
    }
    if (at + 5 > clx.size() || clx[at] != 0x02)
        return fail(broken("no piece table"));
    uint32_t length = u32(clx, at + 1);
    at += 5;
    if (length > clx.size() - at || length < 16 || (length - 4) % 12 != 0)
        return fail(broken("piece table of a wrong size"));
    std::string_view plc = clx.substr(at, length);
    size_t count = (length - 4) / 12;
    size_t descriptors = 4 * (count + 1);

    std::vector<Piece> pieces;
    for (size_t i = 0; i < count; ++i) {
        int64_t start = u32(plc, 4 * i);
        int64_t end = u32(plc, 4 * (i + 1));
        if (end < start)
            return fail(broken("pieces out of order"));
        if (start >= header.mainText)
            break;
        end = std::min(end, header.mainText);
        uint32_t position = u32(plc, descriptors + 8 * i + 2);
        // Word 97 marks 8-bit pieces with a flag and halves their offsets; Word 6 has only 8-bit text.
        bool eightBit = header.format == Format::Word6 || (position & kCompressedFlag);
        uint64_t offset = header.format == Format::Word6 ? position : eightBit ? (position & ~kCompressedFlag) / 2 : position;
        uint64_t characters = static_cast<uint64_t>(end - start);
        uint64_t bytes = eightBit ? characters : 2 * characters;
        if (offset > wordDocument.size() || bytes > wordDocument.size() - offset)
            return fail(broken("piece outside the stream"));
        pieces.push_back({ wordDocument.substr(offset, bytes), eightBit });
    }
    return pieces;
}

// Turns Word's characters into plain text: its marks for paragraphs, cells and fields are
// control characters in the text itself.
class WordText {
public:
    void character(char32_t c)
    {
        if (c != 0x07)
            m_lastWasCellMark = false;
        switch (c) {
        case 0x13:
            m_fields.push_back(true);
            ++m_codeDepth;
            break;   // field begins with its code
        case 0x14:   // the code ends, the result follows
            if (!m_fields.empty() && m_fields.back()) {
                m_fields.back() = false;
                --m_codeDepth;
            }
            break;
        case 0x15:
            if (!m_fields.empty()) {
                if (m_fields.back())
                    --m_codeDepth;
                m_fields.pop_back();
            }
            break;
        default:
            if (m_codeDepth == 0)
                visible(c);
            break;
        }
    }

    std::string take()
    {
        flushRun();
        return m_text.take();
    }

private:
    void visible(char32_t c)
    {
        switch (c) {
        case 0x0D:
            flushRun();
            m_text.paragraphEnd(false);
            return;
        case 0x0B:
        case 0x0C:
        case 0x0E:
            flushRun();
            m_text.lineBreak();
            return;
        case 0x09: m_run += '\t'; return;
        // A cell ends with a cell mark; the row then ends with one more.
        case 0x07:
            flushRun();
            m_lastWasCellMark ? m_text.rowEnd() : m_text.cellEnd();
            m_lastWasCellMark = !m_lastWasCellMark;
            return;
        case 0x1E: appendUtf8(m_run, U'\u2011'); return;
        default: break;
        }
        if (c < 0x20)   // optional hyphens and the anchors of pictures, notes and comments
            return;
        appendUtf8(m_run, c);
    }

    void flushRun()
    {
        m_text.append(m_run);
        m_run.clear();
    }

    PlainText m_text;
    std::string m_run;
    std::vector<bool> m_fields;   // per open field: still in its code
    size_t m_codeDepth = 0;
    bool m_lastWasCellMark = false;
};

}

Result<std::string> docTableStreamName(std::string_view wordDocument)
{
    auto header = TRY(readHeader(wordDocument));
    if (header.format == Format::Word6)
        return std::string("WordDocument");
    return std::string((u16(wordDocument, kFlagsOffset) & kTable1Flag) ? "1Table" : "0Table");
}

Result<std::string> docText(std::string_view wordDocument, std::string_view table)
{
    auto header = TRY(readHeader(wordDocument));
    auto pieces = TRY(mainTextPieces(header, wordDocument, table));

    WordText text;
    icu::CodePageDecoder eightBit(header.codePage);
    std::string decoded;
    for (const Piece& piece : pieces) {
        if (piece.eightBit) {
            decoded.clear();
            eightBit.decode(piece.bytes, decoded);
            for (size_t at = 0; at < decoded.size();)
                text.character(nextCodePoint(decoded, at));
            continue;
        }
        forEachUtf16LE(piece.bytes, [&](char32_t c) { text.character(c); });
    }
    return text.take();
}

Result<std::string> readDoc(std::string fileBytes)
{
    auto file = TRY(gsf::CompoundFile::open(std::move(fileBytes)));
    auto wordDocument = TRY(file.stream("WordDocument", kMaxMemberBytes));
    auto tableName = TRY(docTableStreamName(wordDocument));
    if (tableName == "WordDocument")   // Word 6.0 and Word 95 keep their tables in the one stream
        return docText(wordDocument, wordDocument);
    auto table = TRY(file.stream(tableName, kMaxMemberBytes));
    return docText(wordDocument, table);
}

}
