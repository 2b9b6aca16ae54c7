#include "search/QueryLanguage.h"

namespace nearkit::search {

namespace {

bool isIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdentifierPart(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9') || c == ':' || c == '.'; }

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) { }

    std::optional<QueryNode> parse()
    {
        auto node = disjunction(0);
        skipSpace();
        if (!node || m_at != m_text.size())
            return std::nullopt;
        return node;
    }

private:
    void skipSpace()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    bool take(std::string_view token)
    {
        skipSpace();
        if (m_text.substr(m_at, token.size()) != token)
            return false;
        m_at += token.size();
        return true;
    }

    // Collects operands joined by one operator into one node, so that a long chain stays flat.
    template<typename Operand>
    std::optional<QueryNode> chain(std::string_view op, QueryNode::Kind kind, Operand operand)
    {
        auto first = operand();
        if (!first)
            return std::nullopt;
        QueryNode joined { kind, {}, {} };
        joined.children.push_back(std::move(*first));
        while (take(op)) {
            auto next = operand();
            if (!next)
                return std::nullopt;
            joined.children.push_back(std::move(*next));
        }
        if (joined.children.size() == 1)
            return std::move(joined.children.front());
        return joined;
    }

    std::optional<QueryNode> disjunction(size_t depth)
    {
        return chain("||", QueryNode::Kind::Any, [&] { return conjunction(depth); });
    }

    std::optional<QueryNode> conjunction(size_t depth)
    {
        return chain("&&", QueryNode::Kind::All, [&] { return operand(depth); });
    }

    std::optional<QueryNode> operand(size_t depth)
    {
        if (take("(")) {
            if (depth + 1 > kMaxNesting)
                return std::nullopt;
            auto inner = disjunction(depth + 1);
            if (!inner || !take(")"))
                return std::nullopt;
            return inner;
        }
        auto parsed = comparison();
        if (!parsed || ++m_comparisons > kMaxComparisons)
            return std::nullopt;
        return QueryNode { QueryNode::Kind::Comparison, std::move(*parsed), {} };
    }

    std::optional<Comparison> comparison()
    {
        skipSpace();
        Comparison result;
        if (m_at >= m_text.size() || !isIdentifierStart(m_text[m_at]))
            return std::nullopt;
        size_t start = m_at;
        while (m_at < m_text.size() && isIdentifierPart(m_text[m_at]))
            ++m_at;
        result.attribute = std::string(m_text.substr(start, m_at - start));
        if (take("!="))
            result.negated = true;
        else if (!take("=="))
            return std::nullopt;
        skipSpace();
        auto value = quoted();
        if (!value)
            return std::nullopt;
        result.value = std::move(*value);
        // Modifiers follow the closing quote directly.
        while (m_at < m_text.size() && isIdentifierPart(m_text[m_at])) {
            switch (m_text[m_at++]) {
            case 'c': result.ignoreCase = true; break;
            case 'd': result.ignoreDiacritics = true; break;
            case 'w': result.wordBased = true; break;
            default: return std::nullopt;
            }
        }
        return result;
    }

    std::optional<Pattern> quoted()
    {
        if (m_at >= m_text.size() || m_text[m_at] != '"')
            return std::nullopt;
        ++m_at;
        Pattern pattern { { std::string() } };
        while (m_at < m_text.size()) {
            char c = m_text[m_at++];
            if (c == '"')
                return pattern;
            if (c == '*') {
                pattern.pieces.emplace_back();
            } else if (c == '\\') {
                if (m_at >= m_text.size())
                    return std::nullopt;
                pattern.pieces.back() += m_text[m_at++];   // an escaped character is always literal
            } else {
                pattern.pieces.back() += c;
            }
        }
        return std::nullopt;   // no closing quote
    }

    std::string_view m_text;
    size_t m_at = 0;
    size_t m_comparisons = 0;
};

}

std::optional<QueryNode> parseQuery(std::string_view text)
{
    return Parser(text).parse();
}

}
