#include "documents/HtmlText.h"

#include "base/Text.h"
#include "wrap/gumbo/HtmlWalker.h"

#include <algorithm>
#include <array>
#include <vector>

namespace nearkit {

namespace {

template<size_t N>
bool isOneOf(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr std::array<std::string_view, 8> kHidden { "head", "script", "style", "template", "noscript", "title", "object", "iframe" };

// Elements that stand on lines of their own.
constexpr std::array<std::string_view, 32> kBlocks { "address", "article", "aside", "blockquote", "caption", "center", "dd", "details",
    "dialog", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr",
    "li", "main", "nav", "ol", "p", "section", "ul" };

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

class TextVisitor : public html::Visitor {
public:
    bool enter(std::string_view tag) override
    {
        if (isOneOf(kHidden, tag))
            return false;
        if (tag == "br")
            newLine(Break::Always);
        else if (tag == "pre") {
            newLine(Break::IfText);
            ++m_preDepth;
        } else if (tag == "td" || tag == "th") {
            if (m_cells.empty())
                newLine(Break::IfText);   // a cell outside any row: a line of its own
            else if (m_cells.back()++ > 0)
                raw("\t");
            m_pendingSpace = false;
        } else if (tag == "tr") {
            newLine(Break::IfText);
            m_cells.push_back(0);
        } else if (tag == "table" || isOneOf(kBlocks, tag))
            newLine(Break::IfText);
        return true;
    }

    void leave(std::string_view tag) override
    {
        if (tag == "pre") {
            --m_preDepth;
            newLine(Break::IfText);
        } else if (tag == "tr") {
            if (!m_cells.empty())
                m_cells.pop_back();
            newLine(Break::IfText);
        } else if (tag == "table" || isOneOf(kBlocks, tag))
            newLine(Break::IfText);
    }

    void text(std::string_view text) override
    {
        if (m_preDepth > 0) {
            raw(text);
            return;
        }
        for (char c : text) {
            if (isBlank(c)) {
                m_pendingSpace = !m_text.empty() && m_text.back() != '\n' && m_text.back() != '\t';
                continue;
            }
            if (m_pendingSpace)
                m_text += ' ';
            m_pendingSpace = false;
            m_text += c;
        }
    }

    std::string take()
    {
        newLine(Break::IfText);
        return isValidUtf8(m_text) ? std::move(m_text) : repairedUtf8(m_text);
    }

private:
    enum class Break { Always, IfText };

    void raw(std::string_view text)
    {
        if (m_pendingSpace && !text.empty())
            m_text += ' ';
        m_pendingSpace = false;
        m_text.append(text);
    }

    // Inside a table row, blocks and breaks would split the row: they become spaces there.
    void newLine(Break kind)
    {
        if (!m_cells.empty()) {
            m_pendingSpace = !m_text.empty() && m_text.back() != '\n' && m_text.back() != '\t';
            return;
        }
        m_pendingSpace = false;
        if (kind == Break::Always || (!m_text.empty() && m_text.back() != '\n'))
            m_text += '\n';
    }

    std::string m_text;
    bool m_pendingSpace = false;
    int m_preDepth = 0;
    std::vector<int> m_cells;   // per open table row: the cells begun in it
};

}

Result<std::string> htmlText(std::string_view html)
{
    TextVisitor visitor;
    TRY(html::walkHtml(html, visitor));
    return visitor.take();
}

}
