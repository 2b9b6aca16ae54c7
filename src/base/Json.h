#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace nearkit {

using Json = nlohmann::json;

// Deeper input is refused as unparsable: hostile lines must not exhaust the stack.
inline constexpr int kMaxJsonDepth = 512;

// Parses one JSON text (any top-level value). Nothing on invalid JSON, invalid UTF-8,
// nesting deeper than kMaxJsonDepth or numbers out of range. Never throws.
std::optional<Json> parseJson(std::string_view text);
// As parseJson, and an object holding the same key twice is refused too: a file we rewrite
// must not lose one of the two values without a word.
std::optional<Json> parseStrictJson(std::string_view text);

// One line: no spaces, no line breaks (escaped inside texts), "/" unescaped, UTF-8 raw,
// invalid UTF-8 replaced.
std::string compactJson(const Json& value);

// Two-space indent, " : " between key and value, one member or element per line, keys sorted.
std::string prettySortedJson(const Json& value);

// Member `key` of `object` when `object` is an object holding it, else nullptr.
const Json* member(const Json& object, std::string_view key);
// The member as text, when it is one.
std::optional<std::string> stringMember(const Json& object, std::string_view key);

}
