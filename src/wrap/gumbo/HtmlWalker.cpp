#include "wrap/gumbo/HtmlWalker.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace nearkit::html {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool isVoid(std::string_view name)
{
    static constexpr std::array<std::string_view, 14> kVoid { "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
        "source", "track", "wbr" };
    return std::find(kVoid.begin(), kVoid.end(), name) != kVoid.end();
}

// Elements that a start tag of their own kind closes.
bool closesItsKind(std::string_view name)
{
    static constexpr std::array<std::string_view, 10> kSelfClosing { "p", "li", "dt", "dd", "tr", "td", "th", "option", "rt", "rp" };
    return std::find(kSelfClosing.begin(), kSelfClosing.end(), name) != kSelfClosing.end();
}

std::string_view tagName(const GumboNode* node)
{
    const GumboElement& element = node->v.element;
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(element.tag);
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);   // narrows "<x-name ...>" to "x-name"
    return std::string_view(original.data, original.length);
}

struct OutputCloser {
    GumboOutput* output;
    ~OutputCloser() { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

}

std::string_view Element::attribute(const char* name) const
{
    const GumboAttribute* found = gumbo_get_attribute(&static_cast<const GumboNode*>(node)->v.element.attributes, name);
    return found && found->value ? std::string_view(found->value) : std::string_view();
}

size_t nestingBound(std::string_view html)
{
    std::vector<std::string> open;
    size_t deepest = 0;
    for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        if (html.substr(at, 4) == "<!--") {
            at = html.find("-->", at + 4);
            if (at == std::string_view::npos)
                break;
            continue;
        }
        bool closing = at + 1 < html.size() && html[at + 1] == '/';
        size_t start = at + (closing ? 2 : 1);
        size_t end = start;
        while (end < html.size() && (isAsciiLetter(html[end]) || (end > start && (html[end] == '-' || (html[end] >= '0' && html[end] <= '9')))))
            ++end;
        if (end == start)
            continue;   // "<" in text, a comment or a declaration
        std::string name;
        for (size_t k = start; k < end; ++k)
            name += lower(html[k]);
        size_t close = html.find('>', end);
        bool selfClosed = close != std::string_view::npos && close > end && html[close - 1] == '/';
        if (closing) {
            auto match = std::find(open.rbegin(), open.rend(), name);
            if (match != open.rend())
                open.erase(std::prev(match.base()), open.end());
            continue;
        }
        if (isVoid(name) || selfClosed)
            continue;
        if (closesItsKind(name) && !open.empty() && open.back() == name)
            open.pop_back();
        open.push_back(std::move(name));
        deepest = std::max(deepest, open.size());
    }
    return deepest;
}

Status<> walkHtml(std::string_view html, Visitor& visitor)
{
    if (nestingBound(html) > kMaxHtmlDepth)
        return fail(Error { "The HTML nests too deeply." });
    OutputCloser output { gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()) };
    if (!output.output)
        return fail(Error { "The HTML could not be parsed." });

    // The walk keeps its own stack: a deep document costs memory, never the thread's stack.
    struct Step {
        const GumboNode* node;
        unsigned next;   // the child to visit next
    };
    std::vector<Step> stack { { output.output->root, 0 } };
    if (!visitor.enter(Element { tagName(output.output->root), output.output->root }))
        return Ok {};
    while (!stack.empty()) {
        Step& step = stack.back();
        const GumboVector& children = step.node->v.element.children;
        if (step.next == children.length) {
            visitor.leave(tagName(step.node));
            stack.pop_back();
            continue;
        }
        auto* child = static_cast<const GumboNode*>(children.data[step.next++]);
        switch (child->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            if (visitor.enter(Element { tagName(child), child }))
                stack.push_back({ child, 0 });
            break;
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE: visitor.text(child->v.text.text); break;
        default: break;   // comments and the document node itself
        }
    }
    return Ok {};
}

}
