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
constexpr std::array<std::string_view, 10> kHidden { "head", "script", "style", "template", "noscript", "title", "object", "iframe", "rt", "rp" };

// Elements that stand on lines of their own.
constexpr std::array<std::string_view, 34> kBlocks { "address", "article", "aside", "blockquote", "body", "caption", "center", "dd", "details",
    "dialog", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "li",
    "main", "nav", "ol", "p", "section", "table", "ul" };

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

uint32_t span(std::string_view value)
{
    auto number = parseDecimal(trimmed(value, Blank::SpacesAndNewlines), Sign::PlusOnly);
    return static_cast<uint32_t>(std::clamp<int64_t>(number.value_or(1), 1, TableGrid::kMaxColumns));
}

class Walk : public html::Visitor {
public:
    bool enter(const html::Element& element) override
    {
        return renderer.enter(element.tag, [&](const char* name) { return element.attribute(name); });
    }
    void leave(std::string_view tag) override { renderer.leave(tag); }
    void text(std::string_view text) override { renderer.text(text); }

    HtmlRenderer renderer;
};

}

bool HtmlRenderer::enter(std::string_view tag, const Attribute& attribute)
{
    if (isOneOf(kHidden, tag))
        return false;
    if (tag == "br")
        newLine(Break::Always);
    else if (tag == "pre") {
        newLine(Break::IfText);
        ++m_preDepth;
    } else if (tag == "table") {
        newLine(Break::IfText);
        m_tables.emplace_back();
    } else if ((tag == "td" || tag == "th") && inTable()) {
        endCell();   // one left open
        Table& table = m_tables.back();
        table.cellOpen = true;
        table.place = CellPlace {};
        table.place.columns = span(attribute("colspan"));
        table.place.rows = span(attribute("rowspan"));
        m_pendingSpace = false;
    } else if (isOneOf(kBlocks, tag))
        newLine(Break::IfText);
    return true;
}

void HtmlRenderer::leave(std::string_view tag)
{
    if (tag == "pre") {
        --m_preDepth;
        newLine(Break::IfText);
    } else if ((tag == "td" || tag == "th") && inTable()) {
        endCell();
    } else if (tag == "tr" && inTable()) {
        m_tables.back().grid.endRow();
    } else if (tag == "table" && inTable()) {
        endCell();
        Table table = std::move(m_tables.back());
        m_tables.pop_back();
        m_pendingSpace = false;
        if (!out().empty() && out().back() != '\n')
            out() += '\n';
        if (!table.before.empty())
            out() += table.before + "\n";
        out() += table.grid.text();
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
            m_pendingSpace = !out().empty() && out().back() != '\n' && out().back() != '\t';
            continue;
        }
        if (m_pendingSpace)
            out() += ' ';
        m_pendingSpace = false;
        out() += c;
    }
}

void HtmlRenderer::endCell()
{
    Table& table = m_tables.back();
    if (!table.cellOpen)
        return;
    table.grid.add(table.cell, table.place);
    table.cell.clear();
    table.cellOpen = false;
    m_pendingSpace = false;
}

std::string HtmlRenderer::take()
{
    while (inTable())
        leave("table");
    newLine(Break::IfText);
    return isValidUtf8(m_text) ? std::move(m_text) : repairedUtf8(m_text);
}

void HtmlRenderer::raw(std::string_view text)
{
    if (m_pendingSpace && !text.empty())
        out() += ' ';
    m_pendingSpace = false;
    out().append(text);
}

// Inside a table, blocks and breaks would split a row: they become spaces there.
void HtmlRenderer::newLine(Break kind)
{
    if (inTable()) {
        m_pendingSpace = !out().empty() && out().back() != '\n' && out().back() != '\t';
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
