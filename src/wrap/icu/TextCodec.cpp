#include "wrap/icu/TextCodec.h"

#include "base/Text.h"
#include "wrap/icu/Graphemes.h"

#include <array>
#include <cstring>
#include <optional>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <vector>

namespace nearkit::icu {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

ConverterHandle openConverter(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterHandle converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

// Windows code page numbers (as RTF and Word name them) and the ICU table each stands for. The
// tables are named themselves rather than through aliases: ICU's alias "cp949" is IBM's table, not
// Microsoft's Unified Hangul Code. Mac code pages that ICU has no table for share the table of
// their Windows counterpart, which holds the same characters bar a few vendor symbols.
struct CodePageTable {
    int codePage;
    const char* converter;
};
// clang-format off
constexpr CodePageTable kCodePageTables[] = {
    { 437, "ibm-437_P100-1995" }, { 720, "ibm-720_P100-1997" }, { 737, "ibm-737_P100-1997" },
    { 775, "ibm-775_P100-1996" }, { 819, "ISO-8859-1" }, { 850, "ibm-850_P100-1995" }, { 852, "ibm-852_P100-1995" },
    { 855, "ibm-855_P100-1995" }, { 857, "ibm-857_P100-1995" }, { 860, "ibm-860_P100-1995" },
    { 861, "ibm-861_P100-1995" }, { 862, "ibm-862_P100-1995" }, { 863, "ibm-863_P100-1995" },
    { 864, "ibm-864_X110-1999" }, { 865, "ibm-865_P100-1995" }, { 866, "ibm-866_P100-1995" },
    { 869, "ibm-869_P100-1995" }, { 874, "windows-874-2000" }, { 932, "ibm-943_P15A-2003" },
    { 936, "windows-936-2000" }, { 949, "windows-949-2000" }, { 950, "windows-950-2000" },
    { 1250, "ibm-5346_P100-1998" }, { 1251, "ibm-5347_P100-1998" }, { 1252, "ibm-5348_P100-1997" },
    { 1253, "ibm-5349_P100-1998" }, { 1254, "ibm-5350_P100-1998" }, { 1255, "ibm-9447_P100-2002" },
    { 1256, "ibm-9448_X100-2005" }, { 1257, "ibm-9449_P100-2002" }, { 1258, "ibm-5354_P100-1998" },
    { 10000, "macos-0_2-10.2" }, { 10001, "ibm-943_P15A-2003" }, { 10002, "windows-950-2000" },
    { 10003, "windows-949-2000" }, { 10006, "macos-6_2-10.4" }, { 10007, "macos-7_3-10.2" },
    { 10008, "windows-936-2000" }, { 10029, "macos-29-10.2" }, { 10081, "macos-35-10.2" },
    { 20127, "US-ASCII" }, { 20866, "ibm-878_P100-1996" }, { 21866, "ibm-1168_P100-2002" },
    { 28591, "ISO-8859-1" }, { 28592, "ibm-912_P100-1995" }, { 28593, "ibm-913_P100-2000" },
    { 28594, "ibm-914_P100-1995" }, { 28595, "ibm-915_P100-1995" }, { 28596, "ibm-1089_P100-1995" },
    { 28597, "ibm-9005_X110-2007" }, { 28598, "ibm-5012_P100-1999" }, { 28599, "ibm-920_P100-1995" },
    { 28603, "ibm-921_P100-1995" }, { 28605, "ibm-923_P100-1998" }, { 54936, "gb18030" }, { 65001, "UTF-8" },
};
// clang-format on

// The table of a code page; nothing for a number we know no table for.
const char* converterName(int codePage)
{
    for (const auto& table : kCodePageTables) {
        if (table.codePage == codePage)
            return table.converter;
    }
    return nullptr;
}

bool isPrivateUse(char32_t c)
{
    return c >= 0xE000 && c <= 0xF8FF;
}

// Appends UTF-16 code units as UTF-8, carrying a high surrogate that ends one chunk into the next.
// Each chunk is encoded into a local buffer and appended at once: a byte at a time was the
// slowest part of decoding a large file.
class Utf16ToUtf8 {
public:
    Utf16ToUtf8(std::string& out, char32_t& high) : m_out(out), m_high(high) { }

    // False when a code point fails `accept`.
    template<typename Accept>
    bool append(const UChar* units, const UChar* end, Accept&& accept)
    {
        char buffer[4096 * 3 + 8];
        size_t used = 0;
        // A local copy: written through the reference, it would be read again after every byte
        // written, which may alias it.
        char32_t high = m_high;
        for (; units != end; ++units) {
            char32_t c = *units;
            if (high) {
                if (c >= 0xDC00 && c <= 0xDFFF) {
                    c = 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00);
                    high = 0;
                } else {
                    high = 0;
                    used += encode(0xFFFD, buffer + used);
                }
            } else if (c >= 0xD800 && c <= 0xDBFF) {
                high = c;
                continue;
            }
            if (c >= 0xDC00 && c <= 0xDFFF)
                c = 0xFFFD;   // only a forgiving converter lets a lone surrogate through
            if (!accept(c))
                return false;
            used += encode(c, buffer + used);
            if (used > sizeof buffer - 8) {
                m_out.append(buffer, used);
                used = 0;
            }
        }
        m_high = high;
        m_out.append(buffer, used);
        return true;
    }

    void finish()
    {
        if (m_high)
            appendUtf8(m_out, 0xFFFD);
        m_high = 0;
    }

private:
    static size_t encode(char32_t c, char* out)
    {
        if (c < 0x80) {
            out[0] = static_cast<char>(c);
            return 1;
        }
        if (c < 0x800) {
            out[0] = static_cast<char>(0xC0 | (c >> 6));
            out[1] = static_cast<char>(0x80 | (c & 0x3F));
            return 2;
        }
        if (c < 0x10000) {
            out[0] = static_cast<char>(0xE0 | (c >> 12));
            out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (c & 0x3F));
            return 3;
        }
        out[0] = static_cast<char>(0xF0 | (c >> 18));
        out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (c & 0x3F));
        return 4;
    }

    std::string& m_out;
    char32_t& m_high;   // a high surrogate waiting for its low half, kept by the caller across pieces
};

// Runs `converter` over all of `bytes` in chunks, so the UTF-16 pivot never grows with the file.
template<typename Accept>
bool convert(UConverter* converter, std::string_view bytes, bool flush, std::string& out, char32_t& high, Accept&& accept)
{
    std::array<UChar, 16384> buffer;
    Utf16ToUtf8 sink(out, high);
    const char* source = bytes.data();
    const char* sourceEnd = bytes.data() + bytes.size();
    while (true) {
        UChar* target = buffer.data();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, buffer.data() + buffer.size(), &source, sourceEnd, nullptr, flush, &status);
        if (!sink.append(buffer.data(), target, accept))
            return false;
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(status))
            return false;
        break;
    }
    if (flush)
        sink.finish();
    return true;
}

}

Decoded checkUtf8(std::string_view bytes)
{
    const LoneCodePoints& lone = LoneCodePoints::shared();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t size = bytes.size();
    auto continues = [&](size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) { return at < size && in[at] >= low && in[at] <= high; };
    bool alone = true;
    size_t at = 0;
    while (at < size) {
        unsigned char first = in[at];
        if (first < 0x80) {
            ++at;
            // ASCII comes in runs: eight bytes at a time while it lasts.
            uint64_t word;
            while (size - at >= 8 && (std::memcpy(&word, in + at, 8), (word & 0x8080808080808080) == 0))
                at += 8;
            continue;
        }
        // The well-formed sequences of Unicode's table 3-7: the first byte bounds the second.
        char32_t c;
        if (first >= 0xC2 && first <= 0xDF) {
            if (!continues(at + 1))
                return Decoded::Invalid;
            c = (char32_t(first & 0x1F) << 6) | (in[at + 1] & 0x3F);
            at += 2;
        } else if (first >= 0xE0 && first <= 0xEF) {
            if (!continues(at + 1, first == 0xE0 ? 0xA0 : 0x80, first == 0xED ? 0x9F : 0xBF) || !continues(at + 2))
                return Decoded::Invalid;
            c = (char32_t(first & 0x0F) << 12) | (char32_t(in[at + 1] & 0x3F) << 6) | (in[at + 2] & 0x3F);
            at += 3;
        } else if (first >= 0xF0 && first <= 0xF4) {
            if (!continues(at + 1, first == 0xF0 ? 0x90 : 0x80, first == 0xF4 ? 0x8F : 0xBF) || !continues(at + 2) || !continues(at + 3))
                return Decoded::Invalid;
            c = 0x10000;   // beyond the plane: nothing there stands alone
            at += 4;
        } else {
            return Decoded::Invalid;
        }
        alone = alone && lone.contains(c);
    }
    return alone ? Decoded::StandingAlone : Decoded::Text;
}

namespace {

// Code page 949 or windows-1252 as a table built once from ICU's own converter, strict as it is:
// every single byte and (code page 949) every lead and trail pair it decodes to a character that
// is not private-use, in UTF-8. Decoding through a table is a lookup a character; through ICU,
// code page 949 was slower than iconv and windows-1252 slower still.
class ByteTable {
public:
    static const ByteTable& of(StrictEncoding encoding)
    {
        if (encoding == StrictEncoding::Cp949) {
            static const ByteTable cp949(949);
            return cp949;
        }
        static const ByteTable windows1252(1252);
        return windows1252;
    }

    bool isValid() const { return m_valid; }
    // Whether every character of the table stands alone (standsAlone), as all do in ICU 72.
    bool allStandAlone() const { return m_allStandAlone; }

    // Appends the text of `bytes` and gives how many bytes it used: all of them, or all but a lead
    // byte at the end waiting for its trail. Nothing when a sequence has no character.
    std::optional<size_t> decode(std::string_view bytes, std::string& out) const
    {
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        size_t size = bytes.size();
        // A chunk's text is written into a buffer on the stack and appended at once: no byte of
        // `out` is cleared first or checked a character. A byte gives at most three bytes of UTF-8
        // (windows-1252's 0x80 is €), a pair three, and an entry is copied whole (four bytes).
        constexpr size_t kChunk = 4096;
        char buffer[3 * (kChunk + 1) + 4];
        size_t at = 0;
        bool cut = false;   // a lead byte ends the piece: its trail is in the next one
        while (at < size && !cut) {
            size_t chunkEnd = std::min(size, at + kChunk);
            char* write = buffer;
            while (at < chunkEnd) {
                unsigned char byte = in[at];
                if (byte < 0x80) {
                    *write++ = static_cast<char>(byte);
                    ++at;
                    // ASCII comes in runs: eight bytes at a time while it lasts.
                    uint64_t word;
                    while (chunkEnd - at >= 8 && (std::memcpy(&word, in + at, 8), (word & 0x8080808080808080) == 0)) {
                        std::memcpy(write, &word, 8);
                        write += 8;
                        at += 8;
                    }
                    continue;
                }
                const Entry* entry;
                if (m_hasPairs && byte >= 0x81 && byte <= 0xFE) {
                    if (at + 1 == size) {
                        cut = true;
                        break;
                    }
                    entry = &m_pairs[(byte - 0x81) * 256 + in[at + 1]];
                    at += 2;
                } else {
                    entry = &m_singles[byte];
                    at += 1;
                }
                if (entry->length == 0)
                    return std::nullopt;
                std::memcpy(write, entry, sizeof(Entry));
                write += entry->length;
            }
            out.append(buffer, static_cast<size_t>(write - buffer));
        }
        return at;
    }

private:
    struct Entry {
        char utf8[3];
        uint8_t length = 0;   // 0: no character
    };
    static_assert(sizeof(Entry) == 4);

    explicit ByteTable(int codePage) : m_hasPairs(codePage == 949), m_pairs(m_hasPairs ? 126 * 256 : 0)
    {
        ConverterHandle converter = openConverter(converterName(codePage));
        if (!converter)
            return;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        auto fill = [&](Entry& entry, const char* bytes, size_t length) {
            ucnv_reset(converter.get());
            UChar units[4];
            UChar* target = units;
            const char* source = bytes;
            UErrorCode error = U_ZERO_ERROR;
            ucnv_toUnicode(converter.get(), &target, units + 4, &source, bytes + length, nullptr, true, &error);
            // One BMP character from all the bytes; Korean code pages have nothing beyond the BMP.
            // ICU maps windows-1252's five undefined bytes to C1 controls.
            if (U_FAILURE(error) || target - units != 1 || source != bytes + length || isPrivateUse(units[0])
                || (units[0] >= 0xD800 && units[0] <= 0xDFFF) || units[0] < 0x80 || (codePage == 1252 && units[0] <= 0x9F))
                return;
            std::string utf8;
            appendUtf8(utf8, units[0]);
            std::copy(utf8.begin(), utf8.end(), entry.utf8);
            entry.length = static_cast<uint8_t>(utf8.size());
            m_allStandAlone = m_allStandAlone && standsAlone(units[0]);
        };
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            char single = static_cast<char>(byte);
            fill(m_singles[byte], &single, 1);
        }
        for (int lead = 0x81; lead <= 0xFE && m_hasPairs; ++lead) {
            for (int trail = 0; trail <= 0xFF; ++trail) {
                char pair[2] = { static_cast<char>(lead), static_cast<char>(trail) };
                fill(m_pairs[(lead - 0x81) * 256 + trail], pair, 2);
            }
        }
        m_valid = U_SUCCESS(status);
    }

    bool m_hasPairs;
    Entry m_singles[256];
    std::vector<Entry> m_pairs;   // by lead byte from 0x81, then trail byte
    bool m_valid = false;
    bool m_allStandAlone = true;
};

}

struct StrictDecoder::Converter {
    ConverterHandle handle;
    char32_t high = 0;
    std::string pendingLead;   // code page 949: a lead byte that ended the last piece
};

StrictDecoder::StrictDecoder(StrictEncoding encoding) : m_encoding(encoding), m_converter(std::make_unique<Converter>())
{
    if (encoding != StrictEncoding::Utf16LE && encoding != StrictEncoding::Utf16BE)
        return;   // a ByteTable's
    m_converter->handle = openConverter(encoding == StrictEncoding::Utf16LE ? "UTF-16LE" : "UTF-16BE");
    UErrorCode status = U_ZERO_ERROR;
    if (m_converter->handle)
        ucnv_setToUCallBack(m_converter->handle.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        m_converter->handle.reset();
}

StrictDecoder::~StrictDecoder() = default;

Decoded StrictDecoder::decode(std::string_view bytes, Piece piece, std::string& out)
{
    bool flush = piece == Piece::Last;
    if (m_encoding == StrictEncoding::Cp949 || m_encoding == StrictEncoding::Windows1252) {
        const ByteTable& table = ByteTable::of(m_encoding);
        if (!table.isValid())
            return Decoded::Invalid;
        std::string& pending = m_converter->pendingLead;
        if (!pending.empty() && !bytes.empty()) {
            pending += bytes.front();
            bytes.remove_prefix(1);
            if (table.decode(pending, out) != pending.size())
                return Decoded::Invalid;
            pending.clear();
        }
        auto used = table.decode(bytes, out);
        if (!used)
            return Decoded::Invalid;
        pending.append(bytes.substr(*used));
        if (flush && !pending.empty())
            return Decoded::Invalid;
        return table.allStandAlone() ? Decoded::StandingAlone : Decoded::Text;
    }
    if (!m_converter->handle)
        return Decoded::Invalid;
    const LoneCodePoints& lone = LoneCodePoints::shared();
    bool alone = true;
    bool valid = convert(m_converter->handle.get(), bytes, flush, out, m_converter->high, [&](char32_t c) {
        if (alone && !lone.contains(c))   // stores nothing while it holds
            alone = false;
        return true;
    });
    return !valid ? Decoded::Invalid : alone ? Decoded::StandingAlone : Decoded::Text;
}

struct CodePageDecoder::Converter {
    ConverterHandle handle;
    char32_t high = 0;
};

CodePageDecoder::CodePageDecoder(int codePage) : m_codePage(codePage), m_converter(std::make_unique<Converter>())
{
    if (const char* name = converterName(codePage))
        m_converter->handle = openConverter(name);
    if (!m_converter->handle)
        m_converter->handle = openConverter(converterName(1252));
}

bool hasCodePage(int codePage)
{
    return converterName(codePage) != nullptr;
}

CodePageDecoder::~CodePageDecoder() = default;
CodePageDecoder::CodePageDecoder(CodePageDecoder&&) noexcept = default;
CodePageDecoder& CodePageDecoder::operator=(CodePageDecoder&&) noexcept = default;

void CodePageDecoder::decode(std::string_view bytes, std::string& out)
{
    if (!m_converter->handle) {   // no ICU data at all: keep what is ASCII
        for (char c : bytes)
            out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        return;
    }
    convert(m_converter->handle.get(), bytes, true, out, m_converter->high, [](char32_t) { return true; });
}

}
