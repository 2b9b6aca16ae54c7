#include "extract/DocReader.h"

#include "base/Text.h"
#include "extract/DocumentLimits.h"
#include "extract/PlainText.h"
#include "wrap/gsf/CompoundFile.h"
#include "wrap/icu/TextCodec.h"

#include <cstdint>
#include <vector>

namespace nearkit {

namespace {

// Offsets into the file information block at the start of the WordDocument stream.
constexpr size_t kIdentOffset = 0x00;
constexpr size_t kVersionOffset = 0x02;
constexpr size_t kFlagsOffset = 0x0A;
constexpr size_t kShortCountOffset = 0x20;
constexpr size_t kLongCountOffset = 0x3E;
constexpr size_t kMainTextLengthOffset = 0x4C;
constexpr size_t kPairCountOffset = 0x98;
constexpr size_t kClxOffset = 0x1A2;
constexpr size_t kClxLengthOffset = 0x1A6;
constexpr size_t kHeaderLength = 0x1AA;

constexpr uint16_t kWordIdent = 0xA5EC;
constexpr uint16_t kWord97Version = 0x00C0;
constexpr uint16_t kEncryptedFlag = 0x0100;
constexpr uint16_t kTable1Flag = 0x0200;
constexpr uint32_t kCompressedFlag = 0x40000000;

uint16_t u16(std::string_view bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

uint32_t u32(std::string_view bytes, size_t at)
{
    return static_cast<uint32_t>(u16(bytes, at)) | (static_cast<uint32_t>(u16(bytes, at + 2)) << 16);
}

Error broken(std::string_view what) { return Error { "Word document: " + std::string(what) }; }

Status<> checkHeader(std::string_view wordDocument)
{
    if (wordDocument.size() < kHeaderLength || u16(wordDocument, kIdentOffset) != kWordIdent)
        return fail(broken("no Word header"));
    if (u16(wordDocument, kVersionOffset) < kWord97Version || u16(wordDocument, kShortCountOffset) != 14
        || u16(wordDocument, kLongCountOffset) != 22 || u16(wordDocument, kPairCountOffset) < 34)
        return fail(broken("older than Word 97"));
    if (u16(wordDocument, kFlagsOffset) & kEncryptedFlag)
        return fail(broken("encrypted"));
    return Ok {};
}

struct Piece {
    uint32_t characters;
    std::string_view bytes;
    bool compressed;   // 8-bit text in code page 1252, else UTF-16LE
};

// The pieces of the main text, in order, each checked against the stream it points into.
Result<std::vector<Piece>> mainTextPieces(std::string_view wordDocument, std::string_view table)
{
    int64_t mainText = static_cast<int32_t>(u32(wordDocument, kMainTextLengthOffset));
    uint32_t clxOffset = u32(wordDocument, kClxOffset);
    uint32_t clxLength = u32(wordDocument, kClxLengthOffset);
    if (mainText < 0 || clxOffset > table.size() || clxLength > table.size() - clxOffset)
        return fail(broken("piece table outside its stream"));
    std::string_view clx = table.substr(clxOffset, clxLength);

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
        if (start >= mainText)
            break;
        end = std::min(end, mainText);
        uint32_t position = u32(plc, descriptors + 8 * i + 2);
        bool compressed = position & kCompressedFlag;
        uint64_t offset = compressed ? (position & ~kCompressedFlag) / 2 : position;
        uint64_t characters = static_cast<uint64_t>(end - start);
        uint64_t bytes = compressed ? characters : 2 * characters;
        if (offset > wordDocument.size() || bytes > wordDocument.size() - offset)
            return fail(broken("piece outside the stream"));
        pieces.push_back({ static_cast<uint32_t>(characters), wordDocument.substr(offset, bytes), compressed });
    }
    return pieces;
}

// Turns Word's characters into plain text: its marks for paragraphs, cells and fields are
// control characters in the text itself.
class WordText {
public:
    explicit WordText(TextSink& sink) : m_text(sink) { }

    void character(char32_t c)
    {
        if (c != 0x07)
            m_lastWasCellMark = false;
        switch (c) {
        case 0x13: m_fields.push_back(true); ++m_codeDepth; break;   // field begins with its code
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

    void finish()
    {
        flushRun();
        m_text.finish();
    }

private:
    void visible(char32_t c)
    {
        switch (c) {
        case 0x0D: flushRun(); m_text.paragraphEnd(false); return;
        case 0x0B: case 0x0C: case 0x0E: flushRun(); m_text.lineBreak(); return;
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
    auto header = checkHeader(wordDocument);
    if (!header)
        return fail(std::move(header).error());
    return std::string((u16(wordDocument, kFlagsOffset) & kTable1Flag) ? "1Table" : "0Table");
}

Status<> docText(std::string_view wordDocument, std::string_view table, TextSink& sink)
{
    auto header = checkHeader(wordDocument);
    if (!header)
        return fail(std::move(header).error());
    auto pieces = mainTextPieces(wordDocument, table);
    if (!pieces)
        return fail(std::move(pieces).error());

    WordText text(sink);
    icu::CodePageDecoder western(1252);
    std::string decoded;
    for (const Piece& piece : *pieces) {
        if (piece.compressed) {
            decoded.clear();
            western.decode(piece.bytes, decoded);
            for (size_t at = 0; at < decoded.size();)
                text.character(nextCodePoint(decoded, at));
            continue;
        }
        for (size_t at = 0; at < piece.bytes.size(); at += 2) {
            char32_t unit = u16(piece.bytes, at);
            if (unit >= 0xD800 && unit <= 0xDBFF && at + 4 <= piece.bytes.size()) {
                char32_t low = u16(piece.bytes, at + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    text.character(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    at += 2;
                    continue;
                }
            }
            text.character(unit >= 0xD800 && unit <= 0xDFFF ? U'\uFFFD' : unit);
        }
    }
    text.finish();
    return Ok {};
}

Result<std::string> docText(std::string_view wordDocument, std::string_view table)
{
    KeptText text;
    TRY(docText(wordDocument, table, text));
    return std::move(text.text());
}

Status<> readDoc(std::string fileBytes, TextSink& sink)
{
    auto file = gsf::CompoundFile::open(std::move(fileBytes));
    if (!file)
        return fail(std::move(file).error());
    auto wordDocument = file->stream("WordDocument", kMaxMemberBytes);
    if (!wordDocument)
        return fail(std::move(wordDocument).error());
    auto tableName = docTableStreamName(*wordDocument);
    if (!tableName)
        return fail(std::move(tableName).error());
    auto table = file->stream(*tableName, kMaxMemberBytes);
    if (!table)
        return fail(std::move(table).error());
    return docText(*wordDocument, *table, sink);
}

}
