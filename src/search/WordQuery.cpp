#include "search/WordQuery.h"

#include <algorithm>

namespace nearkit::search {

namespace {

// A longer glob matches nothing (see kMaxGlobBytes): neither does the alternative it would make.
bool fitsGlob(const std::vector<std::string>& pieces)
{
    size_t size = pieces.size() - 1;
    for (const auto& piece : pieces)
        size += escapedForGlob(piece).size();
    return size <= kMaxGlobBytes;
}

// The pieces of `text` between its stars: "*re*port*" is "", "re", "port", "".
std::vector<std::string> splitAtStars(std::string_view text)
{
    std::vector<std::string> pieces { std::string() };
    for (char c : text) {
        if (c == '*')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

}

std::string escapedForGlob(std::string_view literal)
{
    std::string out;
    out.reserve(literal.size());
    for (char c : literal) {
        if (c == '*' || c == '?' || c == '[') {
            out += '[';
            out += c;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

void addContentsAlternative(const std::vector<std::string>& texts, const Folding& folding, WordGroup& word)
{
    std::vector<std::string> terms;
    bool fits = true;
    for (const auto& text : texts) {
        for (auto& term : folding.contentTerms(text)) {
            fits = fits && fitsGlob({ "", term, "" });
            terms.push_back(std::move(term));
        }
    }
    if ((!terms.empty() || texts.empty()) && fits)
        word.contents.push_back(std::move(terms));
}

void addNameAlternative(const std::vector<std::string>& pieces, const Folding& folding, WordGroup& word)
{
    std::vector<std::string> folded;
    folded.reserve(pieces.size());
    for (const auto& piece : pieces)
        folded.push_back(folding.foldName(piece));
    // No name holds a NUL byte.
    bool possible = std::none_of(folded.begin(), folded.end(), [](const std::string& piece) { return piece.find('\0') != std::string::npos; });
    if (!possible || !fitsGlob(folded))
        return;
    std::erase(folded, std::string());
    word.names.push_back(std::move(folded));
}

WordGroup wordGroup(std::string_view word, const Folding& folding)
{
    // The word is looked for inside contents and names: stars around it.
    auto pieces = splitAtStars("*" + std::string(word) + "*");
    std::vector<std::string> texts;
    std::copy_if(pieces.begin(), pieces.end(), std::back_inserter(texts), [](const std::string& piece) { return !piece.empty(); });
    WordGroup group;
    addContentsAlternative(texts, folding, group);
    addNameAlternative(pieces, folding, group);
    return group;
}

}
