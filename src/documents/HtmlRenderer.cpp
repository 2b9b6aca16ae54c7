#include "documents/HtmlRenderer.h"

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

// Elements whose content no reader sees: the head and its title, scripts and their stand-ins,
// embedded objects, and the pronunciation that ruby annotations set above the text.
constexpr std::array<std::string_view, 10> kHidden { "head", "script", "style", "template", "noscript", "title", "object", "iframe",
    "rt", "rp" };

// Elements that stand on lines of their own.
constexpr std::array<std::string_view, 34> kBlocks { "address", "article", "aside", "blockquote", "body", "caption", "center", "dd",
    "details", "dialog", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6",
    "header", "hr", "li", "main", "nav", "ol", "p", "section", "table", "ul" };

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

class Walk : public html::Visitor {
public:
    bool enter(std::string_view tag) override { return renderer.enter(tag); }
    void leave(std::string_view tag) override { renderer.leave(tag); }
    void text(std::string_view text) override { renderer.text(text); }

    HtmlRenderer renderer;
};

}

bool HtmlRenderer::enter(std::string_view tag)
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
    } else if (isOneOf(kBlocks, tag))
        newLine(Break::IfText);
    return true;
}

void HtmlRenderer::leave(std::string_view tag)
{
    if (tag == "pre") {
        --m_preDepth;
        newLine(Break::IfText);
    } else if (tag == "tr") {
        if (!m_cells.empty())
            m_cells.pop_back();
        newLine(Break::IfText);
    } else if (isOneOf(kBlocks, tag))
        newLine(Break::IfText);
}

void HtmlRenderer::text(std::string_view text)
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

std::string HtmlRenderer::take()
{
    newLine(Break::IfText);
    return isValidUtf8(m_text) ? std::move(m_text) : repairedUtf8(m_text);
}

void HtmlRenderer::raw(std::string_view text)
{
    if (m_pendingSpace && !text.empty())
        m_text += ' ';
    m_pendingSpace = false;
    m_text.append(text);
}

// Inside a table row, blocks and breaks would split the row: they become spaces there.
void HtmlRenderer::newLine(Break kind)
{
    if (!m_cells.empty()) {
        m_pendingSpace = !m_text.empty() && m_text.back() != '\n' && m_text.back() != '\t';
        return;
    }
    m_pendingSpace = false;
    if (kind == Break::Always || (!m_text.empty() && m_text.back() != '\n'))
        m_text += '\n';
}

Result<std::string> htmlText(std::string_view html)
{
    Walk walk;
    TRY(html::walkHtml(html, walk));
    return walk.renderer.take();
}

}
