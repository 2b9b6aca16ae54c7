#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::search {

// A value of the query language with its wildcards: the literal texts between the unescaped
// asterisks, so "*tax*" is {"", "tax", ""} and "a\*b" (an escaped asterisk) is {"a*b"}.
struct Pattern {
    std::vector<std::string> pieces;

    bool hasWildcards() const { return pieces.size() > 1; }
    friend bool operator==(const Pattern&, const Pattern&) = default;
};

struct Comparison {
    std::string attribute;      // as written, e.g. "kMDItemTextContent"
    bool negated = false;       // `!=` rather than `==`
    Pattern value;
    bool ignoreCase = false;        // modifier c
    bool ignoreDiacritics = false;  // modifier d
    bool wordBased = false;         // modifier w

    friend bool operator==(const Comparison&, const Comparison&) = default;
};

struct QueryNode {
    enum class Kind { Comparison, All, Any };   // All: `&&` of the children; Any: `||`
    Kind kind = Kind::Comparison;
    Comparison comparison;                      // Kind::Comparison only
    std::vector<QueryNode> children;            // All and Any only; two or more

    friend bool operator==(const QueryNode&, const QueryNode&) = default;
};

// The most comparisons one query may hold, and the deepest nesting of parentheses. Beyond them
// the query is refused rather than handed to an engine that would choke on it.
inline constexpr size_t kMaxComparisons = 4000;
inline constexpr size_t kMaxNesting = 64;

// Reads the metadata query language: comparisons `attribute == "value"` (or `!=`) with the
// modifiers c, d and w after the closing quote, `*` wildcards and backslash escapes in values,
// `&&`, `||` (binding looser) and parentheses. Nothing when the text cannot be read.
std::optional<QueryNode> parseQuery(std::string_view text);

}
