#include "search/WordQuery.h"

#include <algorithm>

namespace nearkit::search {

namespace {

// The texts between the stars of "*text*" or "*text*more*…", if the value has that form; none
// for a value of stars alone, which any text matches.
std::optional<std::vector<std::string>> containedTexts(const Pattern& pattern)
{
    const auto& pieces = pattern.pieces;
    if (pieces.size() >= 2 && std::all_of(pieces.begin(), pieces.end(), [](const std::string& piece) { return piece.empty(); }))
        return std::vector<std::string> {};
    if (pieces.size() < 3 || !pieces.front().empty() || !pieces.back().empty())
        return std::nullopt;
    std::vector<std::string> texts;
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        if (!pieces[i].empty())   // two stars in a row are one
            texts.push_back(pieces[i]);
    }
    return texts;
}

// Mirrors the glob length cap of sqlCondition(): a longer glob matches nothing.
bool fitsGlob(const std::vector<std::string>& pieces)
{
    size_t size = pieces.size() - 1;
    for (const auto& piece : pieces)
        size += escapedForGlob(piece).size();
    return size <= kMaxGlobBytes;
}

// Adds the alternative of one comparison to `word`; false when the comparison is not of a word.
bool addAlternative(const Comparison& comparison, const Folding& folding, WordGroup& word)
{
    auto texts = comparison.negated ? std::nullopt : containedTexts(comparison.value);
    if (!texts)
        return false;
    if (comparison.attribute == "kMDItemTextContent") {
        std::vector<std::string> terms;
        bool fits = true;
        for (const auto& text : *texts) {
            for (auto& term : folding.contentTerms(text)) {
                fits = fits && fitsGlob({ "", term, "" });
                terms.push_back(std::move(term));
            }
        }
        // Stars alone match any contents: an alternative without terms. A text without terms
        // matches none: no alternative.
        if ((!terms.empty() || texts->empty()) && fits)
            word.contents.push_back(std::move(terms));
        return true;
    }
    if (comparison.attribute == "kMDItemFSName") {
        std::vector<std::string> folded;
        for (const auto& piece : comparison.value.pieces)
            folded.push_back(folding.foldName(piece));
        // No name holds a NUL byte.
        bool possible = std::none_of(folded.begin(), folded.end(), [](const std::string& piece) { return piece.find('\0') != std::string::npos; });
        if (!possible || !fitsGlob(folded))
            return true;
        std::erase(folded, std::string());
        word.names.push_back(std::move(folded));
        return true;
    }
    return false;
}

bool addConjunct(const QueryNode& node, const Folding& folding, WordQuery& out)
{
    if (node.kind == QueryNode::Kind::All)
        return false;
    if (node.kind == QueryNode::Kind::Comparison && node.comparison.attribute == "kMDItemContentTypeTree") {
        if (node.comparison.negated)
            return false;
        std::string glob;
        for (size_t i = 0; i < node.comparison.value.pieces.size(); ++i)
            glob += (i > 0 ? "*" : "") + escapedForGlob(node.comparison.value.pieces[i]);
        if (glob.size() > kMaxGlobBytes)
            out.words.emplace_back();   // matches nothing, as in sqlCondition()
        else
            out.typeGlobs.push_back(std::move(glob));
        return true;
    }
    WordGroup word;
    if (node.kind == QueryNode::Kind::Comparison)
        return addAlternative(node.comparison, folding, word) && (out.words.push_back(std::move(word)), true);
    for (const auto& child : node.children) {
        if (child.kind != QueryNode::Kind::Comparison || !addAlternative(child.comparison, folding, word))
            return false;
    }
    out.words.push_back(std::move(word));
    return true;
}

}

std::optional<WordQuery> wordQuery(const QueryNode& query, const Folding& folding)
{
    WordQuery out;
    if (query.kind == QueryNode::Kind::All) {
        for (const auto& child : query.children) {
            if (!addConjunct(child, folding, out))
                return std::nullopt;
        }
    } else if (!addConjunct(query, folding, out)) {
        return std::nullopt;
    }
    return out;
}

}
