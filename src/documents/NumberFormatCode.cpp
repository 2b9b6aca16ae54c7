#include "documents/NumberFormatCode.h"

#include "base/Text.h"
#include "documents/NumberFormat.h"

#include <algorithm>
#include <cstdlib>

namespace nearkit::NumberFormat {

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

size_t utf8Length(std::string_view text, size_t at)
{
    size_t end = at;
    nextCodePoint(text, end);
    return std::max<size_t>(end - at, 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool isColour(std::string_view name)
{
    static constexpr std::string_view kColours[] = { "black", "blue", "cyan", "green", "magenta", "red", "white", "yellow" };
    if (std::any_of(std::begin(kColours), std::end(kColours), [&](std::string_view colour) { return equalsIgnoringCase(name, colour); }))
        return true;
    return name.size() > 5 && equalsIgnoringCase(name.substr(0, 5), "color")
        && name.substr(5).find_first_not_of("0123456789") == std::string_view::npos;
}

Kind timeKind(char letter)
{
    switch (asciiLower(letter)) {
    case 'h': return Kind::Hours;
    case 'm': return Kind::Minutes;
    default: return Kind::Seconds;
    }
}

void addLiteral(Section& section, std::string_view text)
{
    if (!section.empty() && section.back().kind == Kind::Literal)
        section.back().text += text;
    else
        section.push_back(Token { Kind::Literal, std::string(text) });
}

}

std::vector<std::string_view> sectionsOf(std::string_view code)
{
    std::vector<std::string_view> sections;
    size_t start = 0;
    for (size_t at = 0; at < code.size(); ++at) {
        char c = code[at];
        if (c == '"') {
            size_t end = code.find('"', at + 1);
            at = end == std::string_view::npos ? code.size() : end;
        } else if (c == '[') {
            size_t end = code.find(']', at + 1);
            at = end == std::string_view::npos ? code.size() : end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++at;
        } else if (c == ';') {
            sections.push_back(code.substr(start, at - start));
            start = at + 1;
        }
    }
    sections.push_back(code.substr(std::min(start, code.size())));
    return sections;
}

std::optional<Section> tokens(std::string_view code)
{
    Section section;
    for (size_t at = 0; at < code.size();) {
        char c = code[at];
        char lower = asciiLower(c);
        if (c == '"') {
            size_t end = std::min(code.find('"', at + 1), code.size());
            addLiteral(section, code.substr(at + 1, end - at - 1));
            at = end + 1;
        } else if (c == '\\' || c == '_' || c == '*') {
            size_t length = at + 1 < code.size() ? utf8Length(code, at + 1) : 0;
            if (c == '\\')
                addLiteral(section, code.substr(at + 1, length));
            else if (c == '_')
                addLiteral(section, " ");   // the width of a character, to align columns
            at += 1 + length;               // '*' repeats a character to fill the cell: nothing in text
        } else if (c == '[') {
            size_t end = code.find(']', at + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            std::string_view inside = code.substr(at + 1, end - at - 1);
            at = end + 1;
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos
                && inside.find_first_not_of(inside[0]) == std::string_view::npos) {
                section.push_back(Token { timeKind(inside[0]), {}, 0, static_cast<int>(inside.size()), true });
            } else if (inside.starts_with('$')) {
                // [$€-407]: a currency symbol and the locale it is written for.
                addLiteral(section, inside.substr(1, inside.find('-', 1) - 1));
            } else if (!isColour(inside)) {
                return std::nullopt;   // conditions, locale digits, calendars
            }
        } else if (c == '0' || c == '#' || c == '?') {
            section.push_back(Token { Kind::Digit, {}, c });
            ++at;
        } else if (c == '.' || c == ',' || c == '%') {
            section.push_back(Token { c == '.' ? Kind::Point : c == ',' ? Kind::Comma : Kind::Percent });
            ++at;
        } else if (lower == 'e' && at + 1 < code.size() && (code[at + 1] == '+' || code[at + 1] == '-')) {
            section.push_back(Token { Kind::Exponent, {}, 0, 0, false, code[at + 1] == '+' });
            at += 2;
        } else if (c == '/' && at + 1 < code.size() && code[at + 1] >= '1' && code[at + 1] <= '9') {
            size_t end = code.find_first_not_of("0123456789", at + 1);
            end = end == std::string_view::npos ? code.size() : end;
            if (end - at - 1 > static_cast<size_t>(kMaxDenominatorDigits))
                return std::nullopt;
            section.push_back(
                Token { Kind::FixedDenominator, {}, 0, 0, false, false, std::atoll(std::string(code.substr(at + 1, end - at - 1)).c_str()) });
            at = end;
        } else if (c == '/') {
            section.push_back(Token { Kind::Slash });
            ++at;
        } else if (lower == 'g' && code.size() - at >= 7 && equalsIgnoringCase(code.substr(at, 7), "general")) {
            section.push_back(Token { Kind::General });
            at += 7;
        } else if (c == '@') {
            section.push_back(Token { Kind::General });   // a number in a text format shows as General
            ++at;
        } else if (lower == 'h' || lower == 'm' || lower == 's') {
            size_t end = code.find_first_not_of(std::string { c, static_cast<char>(c ^ 0x20) }, at);
            end = end == std::string_view::npos ? code.size() : end;
            section.push_back(Token { timeKind(c), {}, 0, static_cast<int>(end - at), false });
            at = end;
        } else if (lower == 'd' || lower == 'y' || lower == 'a' || lower == 'b' || lower == 'e' || lower == 'g') {
            return std::nullopt;   // dates, AM/PM, eras and calendars
        } else {
            size_t length = utf8Length(code, at);
            addLiteral(section, code.substr(at, length));
            at += length;
        }
    }
    return section;
}

std::optional<std::string_view> builtinCode(int id)
{
    struct Builtin {
        int id;
        std::string_view code;
    };
    // The ids whose code Excel fixes in every locale. The others (currencies 5–8, accounting
    // 41–44, East Asian dates) are written in the file when used, or follow the reader's locale.
    static constexpr Builtin kBuiltins[] = {
        { 0, "General" },
        { 1, "0" },
        { 2, "0.00" },
        { 3, "#,##0" },
        { 4, "#,##0.00" },
        { 9, "0%" },
        { 10, "0.00%" },
        { 11, "0.00E+00" },
        { 12, "# ?/?" },
        { 13, "# ?\?/??" },
        { 14, "mm-dd-yy" },
        { 15, "d-mmm-yy" },
        { 16, "d-mmm" },
        { 17, "mmm-yy" },
        { 18, "h:mm AM/PM" },
        { 19, "h:mm:ss AM/PM" },
        { 20, "h:mm" },
        { 21, "h:mm:ss" },
        { 22, "m/d/yy h:mm" },
        { 37, "#,##0 ;(#,##0)" },
        { 38, "#,##0 ;[Red](#,##0)" },
        { 39, "#,##0.00;(#,##0.00)" },
        { 40, "#,##0.00;[Red](#,##0.00)" },
        { 45, "mm:ss" },
        { 46, "[h]:mm:ss" },
        { 47, "mmss.0" },
        { 48, "##0.0E+0" },
        { 49, "@" },
    };
    auto found = std::find_if(std::begin(kBuiltins), std::end(kBuiltins), [&](const Builtin& builtin) { return builtin.id == id; });
    if (found == std::end(kBuiltins))
        return std::nullopt;
    return found->code;
}

bool isElapsedTime(std::string_view code)
{
    auto section = tokens(sectionsOf(code).front());
    return section && std::any_of(section->begin(), section->end(), [](const Token& token) { return token.elapsed; });
}

std::string quotedText(std::string_view text)
{
    if (text.empty())
        return {};
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\\\"\"") : std::string(1, c);
    return out + "\"";
}

}
