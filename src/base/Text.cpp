#include "base/Text.h"

#include <charconv>

namespace nearkit {

bool isWhiteSpace(char32_t c, Blank set)
{
    switch (c) {
    case U'\t':
    case U' ':
    case 0x00A0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029: return set == Blank::SpacesAndNewlines;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0 with `invalidLength` set to the
// length of the maximal subpart to replace (Unicode 15, table 3-7).
size_t sequenceLength(std::string_view s, size_t i, size_t& invalidLength)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    invalidLength = 1;
    if (b0 < 0x80)
        return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;
    // clang-format off
    if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
    else if (b0 == 0xE0) { length = 3; low = 0xA0; }
    else if (b0 >= 0xE1 && b0 <= 0xEC) length = 3;
    else if (b0 == 0xED) { length = 3; high = 0x9F; }
    else if (b0 >= 0xEE && b0 <= 0xEF) length = 3;
    else if (b0 == 0xF0) { length = 4; low = 0x90; }
    else if (b0 >= 0xF1 && b0 <= 0xF3) length = 4;
    else if (b0 == 0xF4) { length = 4; high = 0x8F; }
    else return 0;
    // clang-format on
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= s.size())
            return 0;
        unsigned char b = byte(i + k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
            return 0;
        invalidLength = k + 1;
    }
    return length;
}

}

std::string repairedUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t invalid;
        if (size_t n = sequenceLength(bytes, i, invalid)) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            i += invalid;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        size_t invalid;
        size_t n = sequenceLength(bytes, i, invalid);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string asciiLowercased(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    return out;
}

char32_t nextCodePoint(std::string_view s, size_t& offset)
{
    auto byte = [&](size_t k) -> char32_t { return static_cast<unsigned char>(s[k]); };
    char32_t b0 = byte(offset);
    if (b0 < 0x80) {
        offset += 1;
        return b0;
    }
    if (b0 < 0xE0 && offset + 1 < s.size()) {
        offset += 2;
        return ((b0 & 0x1F) << 6) | (byte(offset - 1) & 0x3F);
    }
    if (b0 < 0xF0 && offset + 2 < s.size()) {
        offset += 3;
        return ((b0 & 0x0F) << 12) | ((byte(offset - 2) & 0x3F) << 6) | (byte(offset - 1) & 0x3F);
    }
    if (offset + 3 < s.size()) {
        offset += 4;
        return ((b0 & 0x07) << 18) | ((byte(offset - 3) & 0x3F) << 12) | ((byte(offset - 2) & 0x3F) << 6) | (byte(offset - 1) & 0x3F);
    }
    offset = s.size();   // truncated input: the caller promised valid UTF-8
    return 0xFFFD;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string_view trimmed(std::string_view text, Blank set)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t next = start;
        if (!isWhiteSpace(nextCodePoint(text, next), set))
            break;
        start = next;
    }
    size_t end = text.size();
    while (end > start) {
        size_t begin = end - 1;
        while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80)
            --begin;
        size_t next = begin;
        if (!isWhiteSpace(nextCodePoint(text, next), set))
            break;
        end = begin;
    }
    return text.substr(start, end - start);
}

bool isBlank(std::string_view text, Blank set)
{
    return trimmed(text, set).empty();
}

std::optional<int64_t> parseDecimal(std::string_view text, Sign sign)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || (text.front() == '-' && sign == Sign::PlusOrMinus))) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // Parse the magnitude as unsigned so that INT64_MIN still fits.
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (negative) {
        if (magnitude > uint64_t(INT64_MAX) + 1)
            return std::nullopt;
        return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
    }
    if (magnitude > uint64_t(INT64_MAX))
        return std::nullopt;
    return static_cast<int64_t>(magnitude);
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}
