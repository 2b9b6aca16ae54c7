#include "setup/Jsonc.h"

#include "base/Verify.h"

namespace nearkit::jsonc {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters of `true`, `false`, `null` and numbers; the JSON reader checks their order.
bool isLiteralCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool endsValue(TokenKind kind)
{
    return kind == TokenKind::string || kind == TokenKind::literal || kind == TokenKind::objectEnd || kind == TokenKind::arrayEnd;
}

bool closes(TokenKind kind)
{
    return kind == TokenKind::objectEnd || kind == TokenKind::arrayEnd;
}

}

std::optional<Token> Scanner::fail()
{
    m_failed = true;
    return std::nullopt;
}

std::optional<Token> Scanner::next()
{
    if (m_failed)
        return std::nullopt;
    // The mark some editors put first is no character of the document; the JSON reader skips it too.
    if (m_position == 0 && m_text.starts_with(kByteOrderMark))
        m_position = kByteOrderMark.size();
    while (m_position < m_text.size() && isBlank(m_text[m_position]))
        ++m_position;
    if (m_position == m_text.size())
        return std::nullopt;

    const size_t start = m_position;
    auto token = [&](TokenKind kind, size_t end) {
        m_position = end;
        return Token { kind, start, end - start };
    };
    static constexpr std::pair<char, TokenKind> kPunctuation[] = {
        { '{', TokenKind::objectStart },
        { '}', TokenKind::objectEnd },
        { '[', TokenKind::arrayStart },
        { ']', TokenKind::arrayEnd },
        { ':', TokenKind::colon },
        { ',', TokenKind::comma },
    };
    const char first = m_text[start];
    for (auto [character, kind] : kPunctuation) {
        if (first == character)
            return token(kind, start + 1);
    }
    if (first == '/') {
        if (m_text.substr(start).starts_with("//")) {
            size_t lineEnd = m_text.find('\n', start);
            return token(TokenKind::lineComment, lineEnd == std::string_view::npos ? m_text.size() : lineEnd);
        }
        if (m_text.substr(start).starts_with("/*")) {
            size_t close = m_text.find("*/", start + 2);
            if (close == std::string_view::npos)
                return fail();
            return token(TokenKind::blockComment, close + 2);
        }
        return fail();
    }
    if (first == '"') {
        for (size_t at = start + 1; at < m_text.size(); ++at) {
            unsigned char c = static_cast<unsigned char>(m_text[at]);
            if (c < 0x20)
                return fail();
            if (c == '\\')
                ++at;   // the escaped character is never the closing quote
            else if (c == '"')
                return token(TokenKind::string, at + 1);
        }
        return fail();
    }
    if (isLiteralCharacter(first)) {
        size_t end = start;
        while (end < m_text.size() && isLiteralCharacter(m_text[end]))
            ++end;
        return token(TokenKind::literal, end);
    }
    return fail();
}

std::vector<std::string_view> comments(std::string_view text)
{
    std::vector<std::string_view> found;
    Scanner scanner(text);
    while (auto token = scanner.next()) {
        if (token->isComment())
            found.push_back(text.substr(token->offset, token->length));
    }
    return found;
}

std::optional<std::string> blanked(std::string_view text)
{
    std::string strict(text);
    auto blank = [&](const Token& token) {
        for (size_t at = token.offset; at < token.end(); ++at) {
            if (strict[at] != '\n')
                strict[at] = ' ';
        }
    };
    Scanner scanner(text);
    std::optional<TokenKind> previous;   // of the last token that is no comment
    std::optional<Token> pendingComma;   // a comma after a value, trailing if a bracket closes next
    while (auto token = scanner.next()) {
        if (token->isComment()) {
            blank(*token);
            continue;
        }
        if (pendingComma && closes(token->kind))
            blank(*pendingComma);
        pendingComma.reset();
        if (token->kind == TokenKind::comma && previous && endsValue(*previous))
            pendingComma = token;
        previous = token->kind;
    }
    if (scanner.failed())
        return std::nullopt;
    return strict;
}

std::optional<Json> parse(std::string_view text)
{
    auto strict = blanked(text);
    if (!strict)
        return std::nullopt;
    return parseStrictJson(*strict);
}

const Member* Object::find(std::string_view key) const
{
    for (const auto& member : members) {
        if (member.key == key)
            return &member;
    }
    return nullptr;
}

Object objectAt(std::string_view blankedText, size_t open)
{
    VERIFY(open < blankedText.size() && blankedText[open] == '{');
    Object object { open, open, {} };
    Scanner scanner(blankedText, open + 1);
    // The text is valid strict JSON, so tokens come in the order of the grammar and only the
    // nesting of values needs following.
    auto expect = [&] {
        auto token = scanner.next();
        VERIFY(token.has_value());
        return *token;
    };
    // The end of the value that starts with `first`.
    auto valueEnd = [&](Token first) {
        int depth = 0;
        for (Token token = first;; token = expect()) {
            if (token.kind == TokenKind::objectStart || token.kind == TokenKind::arrayStart)
                ++depth;
            else if (closes(token.kind))
                --depth;
            if (depth == 0)
                return token.end();
        }
    };
    Token token = expect();
    for (; token.kind != TokenKind::objectEnd; token = expect()) {
        if (token.kind == TokenKind::comma) {
            object.members.back().comma = token.offset;
            continue;
        }
        auto key = parseJson(blankedText.substr(token.offset, token.length));
        VERIFY(key && key->is_string());
        Member member { key->get<std::string>(), token.offset, 0, 0, std::nullopt, false };
        expect();   // the colon
        Token value = expect();
        member.valueOffset = value.offset;
        member.valueIsObject = value.kind == TokenKind::objectStart;
        member.valueEnd = valueEnd(value);
        object.members.push_back(std::move(member));
    }
    object.close = token.offset;
    return object;
}

}
