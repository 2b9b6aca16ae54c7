#include "documents/Hwp3Reader.h"

#include "base/Text.h"
#include "documents/JohabCharacters.h"
#include "text/DocumentLimits.h"
#include "text/PlainText.h"
#include "wrap/icu/TextCodec.h"
#include "wrap/zlib/Deflate.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace nearkit {

namespace {

constexpr std::string_view kSignature { "HWP Document File V3.00 \x1A\x01\x02\x03\x04\x05", 30 };
constexpr size_t kDocumentInfoBytes = 128;
constexpr size_t kSummaryBytes = 1008;
constexpr size_t kPasswordOffset = 96;   // in the document information: non-zero when locked
constexpr size_t kCompressedOffset = 124;
constexpr size_t kInfoBlockLengthOffset = 126;

constexpr int kFontLanguages = 7;
constexpr size_t kFontNameBytes = 40;
constexpr size_t kStyleBytes = 20 + 31 + 187;   // name, character shape, paragraph shape
constexpr size_t kCharacterShapeBytes = 31;
constexpr size_t kParagraphShapeBytes = 187;
constexpr size_t kLineInfoBytes = 14;
constexpr size_t kBoxInfoBytes = 84;
constexpr size_t kBoxCellCountOffset = 80;
constexpr size_t kCellInfoBytes = 27;
constexpr size_t kPictureInfoBytes = 348;
constexpr int kMaxDepth = 8;   // lists inside tables inside lists: real documents stay well below

// The prefix most special characters start with: the code, four bytes, the code again. It is what
// a paragraph's character count counts of those whose data follows.
constexpr size_t kSpecialPrefixBytes = 8;

enum class Shape {
    Fixed,     // `bytes` in all, the code included, all counted as characters
    Sized,     // the prefix, then as many bytes as the prefix's four bytes say
    Box,       // a table, text box, equation or button: box, cells, their lists, a caption
    Picture,   // picture information, its extra bytes, a caption
    List,      // `bytes` after the prefix, then a paragraph list (headers, notes, comments)
};

enum class Shown { Nothing, Tab, Space, NoBreakSpace, Hyphen };

struct Special {
    uint16_t code;
    Shape shape;
    size_t bytes;
    Shown shown = Shown::Nothing;
};

// The special characters below 32 and how long each is.
constexpr Special kSpecials[] = {
    { 5, Shape::Sized, 0 },    // field code
    { 6, Shape::Fixed, 42 },   // bookmark
    { 7, Shape::Fixed, 84 },   // date format
    { 8, Shape::Fixed, 96 },   // date code
    { 9, Shape::Fixed, 8, Shown::Tab },
    { 10, Shape::Box, 0 },
    { 11, Shape::Picture, 0 },
    { 14, Shape::Fixed, kSpecialPrefixBytes + 84 },   // line
    { 15, Shape::List, 8 },                           // hidden comment
    { 16, Shape::List, 10 },                          // header or footer
    { 17, Shape::List, 14 },                          // footnote or endnote
    { 18, Shape::Fixed, 8 },                          // number code
    { 19, Shape::Fixed, 8 },                          // new number
    { 20, Shape::Fixed, 8 },                          // page number position
    { 21, Shape::Fixed, 8 },                          // odd page start, hidden page parts
    { 22, Shape::Fixed, 24 },                         // mail merge
    { 23, Shape::Fixed, 10 },                         // overlapping letters
    { 24, Shape::Fixed, 6, Shown::Hyphen },
    { 25, Shape::Fixed, 6 },     // table of contents mark
    { 26, Shape::Fixed, 246 },   // index mark
    { 28, Shape::Fixed, 64 },    // outline number
    { 29, Shape::Sized, 0 },     // cross reference
    { 30, Shape::Fixed, 4, Shown::NoBreakSpace },
    { 31, Shape::Fixed, 4, Shown::Space },
};

Error broken(std::string_view what)
{
    return Error { "HWP 3: " + std::string(what) };
}

// A bounds-checked cursor over the body.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) { }

    Status<> skip(size_t count)
    {
        if (count > m_bytes.size() - m_at)
            return fail(broken("the body ends inside a structure"));
        m_at += count;
        return Ok {};
    }
    Result<uint32_t> number(size_t width)
    {
        if (width > m_bytes.size() - m_at)
            return fail(broken("the body ends inside a structure"));
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value |= uint32_t(static_cast<unsigned char>(m_bytes[m_at + i])) << (8 * i);
        m_at += width;
        return value;
    }
    // The bytes from here, without moving.
    std::string_view ahead(size_t count) const { return m_bytes.substr(m_at, count); }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

class BodyReader {
public:
    explicit BodyReader(std::string_view body) : m_cursor(body) { }

    Result<std::string> read()
    {
        for (int language = 0; language < kFontLanguages; ++language)
            TRY(m_cursor.skip(TRY(m_cursor.number(2)) * kFontNameBytes));
        TRY(m_cursor.skip(TRY(m_cursor.number(2)) * kStyleBytes));
        TRY(list(0, Output::Shown));
        return m_text.take();
    }

private:
    enum class Output { Shown, Hidden };

    // Paragraphs until the one with no characters, which ends the list.
    Status<> list(int depth, Output output)
    {
        if (depth > kMaxDepth)
            return fail(broken("lists nested too deeply"));
        for (;;) {
            bool sharesShape = TRY(m_cursor.number(1)) != 0;
            auto characters = TRY(m_cursor.number(2));
            auto lines = TRY(m_cursor.number(2));
            bool hasCharacterShapes = TRY(m_cursor.number(1)) != 0;
            TRY(m_cursor.skip(1 + 4 + 1 + kCharacterShapeBytes));   // flags, special-character flags, style, its shape
            if (characters == 0)
                return Ok {};
            if (!sharesShape)
                TRY(m_cursor.skip(kParagraphShapeBytes));
            TRY(m_cursor.skip(lines * kLineInfoBytes));
            if (hasCharacterShapes) {
                for (uint32_t i = 0; i < characters; ++i) {
                    if (TRY(m_cursor.number(1)) != 1)   // 1: the paragraph's own shape
                        TRY(m_cursor.skip(kCharacterShapeBytes));
                }
            }
            TRY(paragraph(characters, depth, output));
        }
    }

    Status<> paragraph(uint32_t characters, int depth, Output output)
    {
        std::string run;
        auto show = [&](std::string_view text) {
            if (output == Output::Shown)
                run += text;
        };
        bool wrote = false;   // text of this paragraph went out before a box
        auto flush = [&] {
            if (!run.empty()) {
                m_text.append(run);
                wrote = true;
            }
            run.clear();
        };
        for (uint32_t counted = 0; counted < characters;) {
            auto code = static_cast<uint16_t>(TRY(m_cursor.number(2)));
            if (code >= 32) {
                appendCharacter(code, run, output);
                ++counted;
                continue;
            }
            if (code == 13) {
                ++counted;
                continue;
            }
            auto special = std::find_if(std::begin(kSpecials), std::end(kSpecials), [&](const Special& s) { return s.code == code; });
            if (special == std::end(kSpecials))
                return fail(broken("an unknown special character"));
            switch (special->shown) {
            case Shown::Tab: show("\t"); break;
            case Shown::Space: show(" "); break;
            case Shown::NoBreakSpace: show("\u00A0"); break;
            case Shown::Hyphen: show("-"); break;
            case Shown::Nothing: break;
            }
            if (special->shape == Shape::Box || special->shape == Shape::Picture) {
                flush();   // what a box holds stands on lines of its own
                if (wrote && output == Output::Shown)
                    m_text.paragraphEnd();
                wrote = false;
            }
            counted += TRY(specialData(*special, depth, output)) / 2;
        }
        flush();
        if (output == Output::Shown)
            m_text.paragraphEnd();
        return Ok {};
    }

    // Reads the rest of a special character whose code was read; answers the bytes it counts.
    Result<size_t> specialData(const Special& special, int depth, Output output)
    {
        if (special.shape == Shape::Fixed) {
            TRY(m_cursor.skip(special.bytes - 2));
            return special.bytes;
        }
        auto size = TRY(m_cursor.number(4));
        TRY(m_cursor.skip(2));   // the code again
        switch (special.shape) {
        case Shape::Sized: TRY(m_cursor.skip(size)); return kSpecialPrefixBytes + size;
        case Shape::Box: {
            auto cells = TRY(boxCells());
            TRY(m_cursor.skip(cells * kCellInfoBytes));
            for (uint32_t cell = 0; cell < cells; ++cell)
                TRY(list(depth + 1, output));
            TRY(list(depth + 1, Output::Hidden));   // the caption
            break;
        }
        case Shape::Picture: {
            auto extra = TRY(m_cursor.number(4));
            TRY(m_cursor.skip(kPictureInfoBytes - 4 + extra));
            TRY(list(depth + 1, Output::Hidden));   // the caption
            break;
        }
        case Shape::List:
            TRY(m_cursor.skip(special.bytes));
            TRY(list(depth + 1, Output::Hidden));
            break;
        case Shape::Fixed: break;
        }
        return kSpecialPrefixBytes;
    }

    Result<uint32_t> boxCells()
    {
        std::string_view info = m_cursor.ahead(kBoxInfoBytes);
        TRY(m_cursor.skip(kBoxInfoBytes));
        return uint32_t(static_cast<unsigned char>(info[kBoxCellCountOffset]))
            | (uint32_t(static_cast<unsigned char>(info[kBoxCellCountOffset + 1])) << 8);
    }

    void appendCharacter(uint16_t code, std::string& run, Output output)
    {
        if (output == Output::Hidden)
            return;
        if (code < 0x80) {
            run += static_cast<char>(code);
            return;
        }
        JohabCharacter character = johabCharacter(code);
        if (auto* codePoint = std::get_if<char32_t>(&character)) {
            appendUtf8(run, *codePoint);
        } else if (auto* ks = std::get_if<KsX1001Code>(&character)) {
            if (!m_ksDecoder)
                m_ksDecoder.emplace(949);
            std::string decoded;
            m_ksDecoder->decode(std::string_view(ks->bytes.data(), ks->bytes.size()), decoded);
            if (decoded != "\uFFFD")   // a KS X 1001 code left empty
                run += decoded;
        }
    }

    Cursor m_cursor;
    PlainText m_text;
    std::optional<icu::CodePageDecoder> m_ksDecoder;
};

uint32_t u16(std::string_view bytes, size_t at)
{
    return uint32_t(static_cast<unsigned char>(bytes[at])) | (uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 8);
}

}

bool isHwp3(std::string_view fileBytes)
{
    return fileBytes.starts_with(kSignature);
}

Result<std::string> readHwp3(std::string_view fileBytes)
{
    constexpr size_t headBytes = kSignature.size() + kDocumentInfoBytes + kSummaryBytes;
    if (!isHwp3(fileBytes) || fileBytes.size() < headBytes)
        return fail(broken("no document information"));
    std::string_view info = fileBytes.substr(kSignature.size(), kDocumentInfoBytes);
    if (u16(info, kPasswordOffset) != 0)
        return fail(Error { "HWP 3: password-protected", Error::Kind::PasswordProtected });
    size_t bodyStart = headBytes + u16(info, kInfoBlockLengthOffset);
    if (bodyStart > fileBytes.size())
        return fail(broken("the information block runs past the file"));
    std::string_view body = fileBytes.substr(bodyStart);
    if (info[kCompressedOffset] == 0)
        return BodyReader(body).read();
    // What follows the deflated part (the second additional information block) is no body text.
    std::string inflated = TRY(zlib::inflateRaw(body, kMaxMemberBytes));
    return BodyReader(inflated).read();
}

}
