#pragma once

#include "base/Json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// JSON with comments, the format VS Code and Gemini CLI keep their settings in: strict JSON plus
// `//` and `/* */` comments and a comma after the last member or element. Nearkit edits such files
// in place, so everything here works on offsets into the user's own text and never re-serialises
// what it does not change.
namespace nearkit::jsonc {

enum class TokenKind { objectStart, objectEnd, arrayStart, arrayEnd, colon, comma, string, literal, lineComment, blockComment };

struct Token {
    TokenKind kind;
    size_t offset;
    size_t length;

    size_t end() const { return offset + length; }
    bool isComment() const { return kind == TokenKind::lineComment || kind == TokenKind::blockComment; }
};

// Cuts a text into tokens, comments included, skipping white space. It knows only where tokens
// begin and end: whether a string's escapes or a literal's digits are valid is the JSON reader's
// business. Holds nothing but its position, so a large file costs no memory here.
class Scanner {
public:
    explicit Scanner(std::string_view text, size_t from = 0) : m_text(text), m_position(from) { }

    // The next token; nothing at the end of the text or once the text has turned out not to be
    // JSON with comments (an unterminated string or comment, a control character in a string, a
    // byte that starts no token): failed() tells which.
    std::optional<Token> next();
    bool failed() const { return m_failed; }

private:
    std::optional<Token> fail();

    std::string_view m_text;
    size_t m_position;
    bool m_failed = false;
};

// The comments of a text as written, in order, as far as it scans.
std::vector<std::string_view> comments(std::string_view text);

// The text as strict JSON at the same offsets: every comment and every trailing comma turned
// into spaces (line feeds kept). Nothing when the text is not JSON with comments as far as tokens
// tell (a comma after `[`, `{`, `:` or another comma is never taken for a trailing one).
std::optional<std::string> blanked(std::string_view text);

// As parseStrictJson, for JSON with comments: repeated keys are refused here too.
std::optional<Json> parse(std::string_view text);

// One member of an object, by offsets into the text.
struct Member {
    std::string key;   // decoded
    size_t keyOffset;
    size_t valueOffset;
    size_t valueEnd;
    std::optional<size_t> comma;   // the comma that follows it, trailing ones excluded
    bool valueIsObject;
};

// An object of the text: where its braces stand and its members in order.
struct Object {
    size_t open;
    size_t close;
    std::vector<Member> members;

    const Member* find(std::string_view key) const;
};

// The object whose `{` stands at `open` in `blankedText` (the output of blanked(), whose strict
// parse succeeded).
Object objectAt(std::string_view blankedText, size_t open);

}
