#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::search {

// How the words of a query are brought into the index's stored forms.
struct Folding {
    // The index terms of a text, in order (the FTS tokenizer's folding).
    std::function<std::vector<std::string>(std::string_view)> contentTerms;
    // The folded form of a name (case and diacritics removed, punctuation kept).
    std::function<std::string(std::string_view)> foldName;
};

// SQLite refuses longer GLOB patterns. No name or indexed word is anywhere near that long,
// so a value beyond it simply matches nothing.
inline constexpr size_t kMaxGlobBytes = 50000;

// A GLOB pattern that matches exactly `literal`: the GLOB specials `*`, `?` and `[` are bracketed.
std::string escapedForGlob(std::string_view literal);

// A word of the query: it holds for an item when the item's contents have every term of one of
// `contents` (any contents at all for an alternative without terms), or its folded name holds
// the texts of one of `names` in their order. An empty word holds for nothing.
struct WordGroup {
    std::vector<std::vector<std::string>> contents;   // each: index terms, each inside some indexed term
    std::vector<std::vector<std::string>> names;      // each: folded texts, apart or together, in this order

    friend bool operator==(const WordGroup&, const WordGroup&) = default;
};

// The shape of every search: words that must all hold, and content types the item must conform
// to (each a glob over the conformance tree's ancestors).
struct WordQuery {
    std::vector<WordGroup> words;
    std::vector<std::string> typeGlobs;

    friend bool operator==(const WordQuery&, const WordQuery&) = default;
};

// The alternatives of one word whose texts between stars (a star stands for any text) are
// `texts`; none for a word of stars alone, which any contents match. Its contents hold those
// texts' terms when there are any, or when there are no texts; a text without terms matches no
// contents, and adds no alternative.
void addContentsAlternative(const std::vector<std::string>& texts, const Folding& folding, WordGroup& word);
// Its name holds `pieces` in their order, where the pieces are the value split at its stars
// ("*re*port*" is "", "re", "port", "").
void addNameAlternative(const std::vector<std::string>& pieces, const Folding& folding, WordGroup& word);

// One word of the AI app's query, looked for inside contents and names; stars it holds stand for
// any text.
WordGroup wordGroup(std::string_view word, const Folding& folding);

}
