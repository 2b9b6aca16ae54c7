#include "documents/RtfReader.h"

#include "base/Text.h"
#include "text/PlainText.h"
#include "wrap/icu/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace nearkit {

namespace {

constexpr size_t kMaxGroupDepth = 1000;

enum class Destination { Body, FontTable, Skipped };

// What a group inherits from its parent and gives back when it closes.
struct GroupState {
    Destination destination = Destination::Body;
    int font = -1;             // -1: the document's default font
    int64_t unicodeSkip = 1;   // \ucN
    bool inTable = false;      // \intbl, until \pard
};

struct ControlWord {
    std::string_view name;
    std::optional<int64_t> parameter;
};

// Destinations whose content is not body text. Field results (\fldrslt) are body text.
bool isSkippedDestination(std::string_view word)
{
    // clang-format off
    static constexpr std::string_view kSkipped[] = {
        "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "annotation", "fldinst", "xe", "tc", "txe",
        "rxe", "themedata", "colorschememapping", "datastore", "latentstyles", "listtable",
        "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "mmathPr", "revtbl", "filetbl", "atnid",
        "atnauthor", "bkmkstart", "bkmkend", "nonshppict", "shppict", "do", "sp", "falt", "panose",
        "fontemb", "fontfile", "listtext", "pntext", "pntxta", "pntxtb", "operator", "author", "title",
        "subject", "keywords", "comment", "doccomm", "company", "category", "manager", "hlinkbase",
        "userprops", "template", "docvar", "wgrffmtfilter", "passwordhash", "pgdsctbl",
    };
    // clang-format on
    return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

// The code page of an RTF \fcharset; 0 for "the document's code page" (the default and symbol
// character sets, and the few whose code page has no table).
int codePageOfCharset(int64_t charset)
{
    static constexpr std::pair<int64_t, int> kCharsets[] = {
        { 0, 1252 },
        { 77, 10000 },
        { 78, 10001 },
        { 79, 10003 },
        { 80, 10008 },
        { 81, 10002 },
        { 83, 10005 },
        { 84, 10004 },
        { 85, 10006 },
        { 86, 10081 },
        { 87, 10021 },
        { 88, 10029 },
        { 89, 10007 },
        { 128, 932 },
        { 129, 949 },
        { 130, 1361 },
        { 134, 936 },
        { 136, 950 },
        { 161, 1253 },
        { 162, 1254 },
        { 163, 1258 },
        { 177, 1255 },
        { 178, 1256 },
        { 179, 1256 },
        { 180, 1256 },
        { 181, 1255 },
        { 186, 1257 },
        { 204, 1251 },
        { 222, 874 },
        { 238, 1250 },
        { 254, 437 },
        { 255, 850 },
    };
    for (auto [number, codePage] : kCharsets) {
        if (number == charset)
            return icu::hasCodePage(codePage) ? codePage : 0;
    }
    return 0;
}

// The code page that a character-set control word (\ansi, \mac, \pc, \pca) names; 0 for other words.
int codePageOfCharacterSet(std::string_view word)
{
    if (word == "ansi")
        return 1252;
    if (word == "mac")
        return 10000;
    if (word == "pc")
        return 437;
    if (word == "pca")
        return 850;
    return 0;
}

// Shift-JIS and its Mac sibling start double-byte characters with other bytes than the rest.
bool isShiftJis(int codePage)
{
    return codePage == 932 || codePage == 10001;
}

bool isDoubleByteCodePage(int codePage)
{
    switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 10001:
    case 10002:
    case 10003:
    case 10008: return true;
    default: return false;
    }
}

bool isLeadByte(unsigned char byte, int codePage)
{
    if (isShiftJis(codePage))
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return byte >= 0x81 && byte <= 0xFE;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

class RtfParser {
public:
    explicit RtfParser(std::string_view rtf) : m_input(rtf) { }

    Result<std::string> run()
    {
        while (m_position < m_input.size()) {
            char c = m_input[m_position++];
            switch (c) {
            case '{':
                flushBytes();
                // Each open group holds its parent's state: a file of millions of opening braces
                // would otherwise hold gigabytes. Word processors nest a few dozen deep.
                if (m_groups.size() >= kMaxGroupDepth)
                    return fail(Error::tooDeep("RTF: groups nested too deeply"));
                m_groups.push_back(m_state);
                break;
            case '}':
                flushBytes();
                m_skipCount = 0;
                if (!m_groups.empty()) {   // a stray closing brace is ignored
                    m_state = m_groups.back();
                    m_groups.pop_back();
                }
                break;
            case '\\': controlSequence(); break;
            case '\r':
            case '\n': break;
            default: character(static_cast<unsigned char>(c)); break;
            }
        }
        flushBytes();
        settleSurrogate();
        return m_text.take();
    }

private:
    void controlSequence()
    {
        if (m_position >= m_input.size())
            return;
        char c = m_input[m_position];
        if (!isAsciiLetter(c)) {
            ++m_position;
            controlSymbol(c);
            return;
        }
        size_t start = m_position;
        while (m_position < m_input.size() && isAsciiLetter(m_input[m_position]) && m_position - start < 32)
            ++m_position;
        ControlWord word { m_input.substr(start, m_position - start), std::nullopt };
        bool negative = m_position < m_input.size() && m_input[m_position] == '-';
        size_t digitsStart = m_position + (negative ? 1 : 0);
        size_t digitsEnd = digitsStart;
        int64_t value = 0;
        while (digitsEnd < m_input.size() && isDigit(m_input[digitsEnd])) {
            if (value < 100'000'000'000)   // longer numbers are nonsense; keep them bounded
                value = value * 10 + (m_input[digitsEnd] - '0');
            ++digitsEnd;
        }
        if (digitsEnd > digitsStart) {
            word.parameter = negative ? -value : value;
            m_position = digitsEnd;
        }
        if (m_position < m_input.size() && m_input[m_position] == ' ')
            ++m_position;   // the delimiter belongs to the control word
        controlWord(word);
    }

    void controlSymbol(char c)
    {
        if (c == '\'') {
            int high = m_position < m_input.size() ? hexDigitValue(m_input[m_position]) : -1;
            int low = m_position + 1 < m_input.size() ? hexDigitValue(m_input[m_position + 1]) : -1;
            if (high < 0 || low < 0) {   // a broken escape is dropped, digits and all
                m_position += high < 0 ? 0 : 1;
                return;
            }
            m_position += 2;
            byte(static_cast<unsigned char>(high * 16 + low));
            return;
        }
        if (c == '*') {
            m_state.destination = Destination::Skipped;
            return;
        }
        if (skipsReplacement())
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}': character(static_cast<unsigned char>(c)); break;
        case '~': text(U'\u00A0'); break;
        case '_': text(U'\u2011'); break;
        case '\r':
        case '\n': paragraph(); break;
        default: break;   // \- optional hyphen, \: index subentry, \| formula
        }
    }

    void controlWord(const ControlWord& word)
    {
        std::string_view name = word.name;
        if (name == "bin") {   // raw bytes follow, whatever the destination
            flushBytes();
            size_t length = static_cast<size_t>(std::max<int64_t>(word.parameter.value_or(0), 0));
            m_position += std::min(length, m_input.size() - m_position);
            return;
        }
        if (m_state.destination == Destination::Skipped)
            return;
        if (name == "fonttbl") {
            m_state.destination = Destination::FontTable;
            return;
        }
        if (name == "NeXTGraphic") {
            // An attachment of an RTFD package: its group names the file, and the group around it
            // holds the one character that stands for the picture. Neither is text.
            flushBytes();
            m_state.destination = Destination::Skipped;
            if (!m_groups.empty())
                m_groups.back().destination = Destination::Skipped;
            return;
        }
        if (isSkippedDestination(name)) {
            flushBytes();
            m_state.destination = Destination::Skipped;
            return;
        }
        if (m_state.destination == Destination::FontTable) {
            fontTableWord(word);
            return;
        }
        if (name == "u") {
            unicode(word.parameter.value_or(0));
            return;
        }
        if (skipsReplacement())
            return;
        controlWordInBody(word);
    }

    void fontTableWord(const ControlWord& word)
    {
        int64_t value = word.parameter.value_or(0);
        if (word.name == "f")
            m_fontInTable = static_cast<int>(std::clamp<int64_t>(value, -1, INT32_MAX));
        else if (word.name == "fcharset" && codePageOfCharset(value) != 0)
            m_fontCodePages[m_fontInTable] = codePageOfCharset(value);
        else if (word.name == "cpg" && value > 0 && value < 100000 && icu::hasCodePage(static_cast<int>(value)))
            m_fontCodePages[m_fontInTable] = static_cast<int>(value);
    }

    void controlWordInBody(const ControlWord& word)
    {
        std::string_view name = word.name;
        int64_t value = word.parameter.value_or(0);
        if (name == "par" || name == "sect" || name == "page")
            paragraph();
        else if (name == "line")
            text("\n");
        else if (name == "tab")
            text("\t");
        else if (name == "cell" || name == "nestcell") {
            text("");
            m_text.cellEnd();
        } else if (name == "row" || name == "nestrow") {
            text("");
            m_text.rowEnd();
        } else if (name == "intbl")
            m_state.inTable = true;
        else if (name == "pard")
            m_state.inTable = false;
        else if (name == "f") {
            flushBytes();
            m_state.font = static_cast<int>(std::clamp<int64_t>(value, -1, INT32_MAX));
        } else if (name == "plain") {
            flushBytes();
            m_state.font = -1;
        } else if (name == "deff")
            m_defaultFont = static_cast<int>(std::clamp<int64_t>(value, -1, INT32_MAX));
        else if (name == "ansicpg" && value > 0 && value < 100000 && icu::hasCodePage(static_cast<int>(value))) {
            flushBytes();
            m_documentCodePage = static_cast<int>(value);
        } else if (int codePage = codePageOfCharacterSet(name)) {
            flushBytes();
            m_documentCodePage = codePage;
        } else if (name == "uc")
            m_state.unicodeSkip = std::clamp<int64_t>(value, 0, 16);
        else if (name == "emdash")
            text(U'\u2014');
        else if (name == "endash")
            text(U'\u2013');
        else if (name == "emspace" || name == "enspace" || name == "qmspace")
            text(" ");
        else if (name == "bullet")
            text(U'\u2022');
        else if (name == "lquote")
            text(U'\u2018');
        else if (name == "rquote")
            text(U'\u2019');
        else if (name == "ldblquote")
            text(U'\u201C');
        else if (name == "rdblquote")
            text(U'\u201D');
    }

    // \uN: a signed 16-bit unit (negative values count from 65536), then \ucN replacement characters.
    // A character beyond the first plane comes as two \uN, a high and a low surrogate.
    void unicode(int64_t value)
    {
        flushBytes();
        if (value < 0)
            value += 65536;
        char32_t unit = value >= 0 && value <= 0xFFFF ? static_cast<char32_t>(value) : U'\uFFFD';
        m_skipCount = m_state.unicodeSkip;
        if (m_state.destination != Destination::Body)
            return;
        if (unit >= 0xDC00 && unit <= 0xDFFF && m_highSurrogate) {
            m_text.append(0x10000 + ((m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
            m_highSurrogate = 0;
            return;
        }
        settleSurrogate();
        if (unit >= 0xD800 && unit <= 0xDBFF)
            m_highSurrogate = unit;
        else
            m_text.append(unit >= 0xDC00 && unit <= 0xDFFF ? U'\uFFFD' : unit);
    }

    // A high surrogate followed by anything but its low half stands for nothing readable.
    void settleSurrogate()
    {
        if (m_highSurrogate)
            m_text.append(U'\uFFFD');
        m_highSurrogate = 0;
    }

    // True while the replacement of the last \uN is being dropped; each call consumes one character.
    bool skipsReplacement()
    {
        if (m_skipCount == 0)
            return false;
        --m_skipCount;
        return true;
    }

    void character(unsigned char c)
    {
        if (c == '\t') {   // a literal tab is a tab
            if (!skipsReplacement() && m_state.destination == Destination::Body)
                text("\t");
            return;
        }
        if (c >= 0x80 || (!m_bytes.empty() && needsTrailByte())) {
            byte(c);
            return;
        }
        if (skipsReplacement() || m_state.destination != Destination::Body)
            return;
        if (c < 0x20)
            return;
        char plain = static_cast<char>(c);
        text(std::string_view(&plain, 1));
    }

    // Bytes in the current code page wait until the run ends: a double-byte character often
    // comes as two \'hh escapes.
    void byte(unsigned char c)
    {
        if (skipsReplacement() || m_state.destination != Destination::Body)
            return;
        int codePage = currentCodePage();
        if (!m_bytes.empty() && codePage != m_bytesCodePage)
            flushBytes();
        m_bytesCodePage = codePage;
        m_bytes += static_cast<char>(c);
    }

    bool needsTrailByte() const
    {
        if (!isDoubleByteCodePage(m_bytesCodePage))
            return false;
        bool expectTrail = false;
        for (char c : m_bytes)
            expectTrail = !expectTrail && isLeadByte(static_cast<unsigned char>(c), m_bytesCodePage);
        return expectTrail;
    }

    void flushBytes()
    {
        if (m_bytes.empty())
            return;
        settleSurrogate();
        std::string decoded;
        decoderFor(m_bytesCodePage).decode(m_bytes, decoded);
        m_text.append(decoded);
        m_bytes.clear();
    }

    int currentCodePage() const
    {
        int font = m_state.font >= 0 ? m_state.font : m_defaultFont;
        if (auto found = m_fontCodePages.find(font); found != m_fontCodePages.end())
            return found->second;
        return m_documentCodePage;
    }

    icu::CodePageDecoder& decoderFor(int codePage)
    {
        auto found = m_decoders.find(codePage);
        if (found == m_decoders.end())
            found = m_decoders.emplace(codePage, icu::CodePageDecoder(codePage)).first;
        return found->second;
    }

    // Everything but \uN writes through here, in the body only.
    void text(std::string_view plain)
    {
        if (m_state.destination != Destination::Body)
            return;
        flushBytes();
        settleSurrogate();
        m_text.append(plain);
    }

    void text(char32_t codePoint)
    {
        std::string utf8;
        appendUtf8(utf8, codePoint);
        text(utf8);
    }

    void paragraph()
    {
        text("");
        if (m_state.destination == Destination::Body)
            m_text.paragraphEnd(m_state.inTable);
    }

    std::string_view m_input;
    size_t m_position = 0;
    GroupState m_state;
    std::vector<GroupState> m_groups;
    PlainText m_text;

    int m_documentCodePage = 1252;
    int m_defaultFont = 0;
    int m_fontInTable = 0;
    std::map<int, int> m_fontCodePages;
    std::map<int, icu::CodePageDecoder> m_decoders;

    std::string m_bytes;
    int m_bytesCodePage = 1252;
    int64_t m_skipCount = 0;
    char32_t m_highSurrogate = 0;
};

}

Result<std::string> rtfText(std::string_view rtf)
{
    size_t start = rtf.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || rtf.substr(start, 5) != "{\\rtf")
        return fail(Error { "not an RTF document" });
    return RtfParser(rtf.substr(start)).run();
}

}
