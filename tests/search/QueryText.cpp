#include "search/QueryText.h"

#include "search/FileSearch.h"
#include "search/QuerySql.h"

#include <algorithm>

namespace nearkit::search {

namespace {

std::string escaped(std::string_view word)
{
    std::string out;
    for (char c : word) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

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

// Adds the alternative of one comparison to `word`; false when the comparison is not of a word.
bool addAlternative(const Comparison& comparison, const Folding& folding, WordGroup& word)
{
    auto texts = comparison.negated ? std::nullopt : containedTexts(comparison.value);
    if (!texts)
        return false;
    if (comparison.attribute == "kMDItemTextContent") {
        addContentsAlternative(*texts, folding, word);
        return true;
    }
    if (comparison.attribute == "kMDItemFSName") {
        addNameAlternative(comparison.value.pieces, folding, word);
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

Result<std::string> queryText(std::string_view query, const std::optional<std::string>& kind)
{
    auto words = TRY(FileSearch::queryWords(query, kind));
    std::string text;
    auto add = [&text](const std::string& clause) { text += (text.empty() ? "" : " && ") + clause; };
    for (const auto& word : words.words) {
        std::string value = escaped(word);
        add("(kMDItemTextContent == \"*" + value + "*\"cdw || kMDItemFSName == \"*" + value + "*\"cdw)");
    }
    if (words.type)
        add("kMDItemContentTypeTree == \"" + std::string(*words.type) + "\"");
    return text;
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
