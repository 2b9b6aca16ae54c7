#include "documents/EpubReader.h"

#include "base/Text.h"
#include "documents/PackageParts.h"
#include "wrap/libxml2/XmlWalker.h"
#include "wrap/zip/ZipArchive.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace nearkit {

namespace {

constexpr std::string_view kContainer = "META-INF/container.xml";

bool isBlock(std::string_view name)
{
    static constexpr std::string_view kBlocks[] = { "p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "li", "ul", "ol",
        "dl", "dt", "dd", "blockquote", "pre", "section", "article", "aside", "header", "footer", "nav", "figure",
        "figcaption", "caption", "table", "hr", "address", "main", "body" };
    return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The named characters that XHTML files carry over from HTML; an XML parser leaves them as written.
void appendWithEntities(std::string& out, std::string_view text)
{
    static constexpr std::pair<std::string_view, std::string_view> kEntities[] = { { "&nbsp;", "\u00A0" },
        { "&mdash;", "\u2014" }, { "&ndash;", "\u2013" }, { "&hellip;", "\u2026" }, { "&lsquo;", "\u2018" },
        { "&rsquo;", "\u2019" }, { "&ldquo;", "\u201C" }, { "&rdquo;", "\u201D" }, { "&middot;", "\u00B7" },
        { "&copy;", "\u00A9" }, { "&shy;", "" } };
    size_t at = 0;
    while (at < text.size()) {
        size_t amp = text.find('&', at);
        out.append(text.substr(at, amp - at));
        if (amp == std::string_view::npos)
            return;
        auto entity = std::find_if(std::begin(kEntities), std::end(kEntities),
            [&](const auto& pair) { return text.substr(amp).starts_with(pair.first); });
        if (entity == std::end(kEntities)) {
            out += '&';
            at = amp + 1;
        } else {
            out.append(entity->second);
            at = amp + entity->first.size();
        }
    }
}

class XhtmlVisitor : public xml::Visitor {
public:
    explicit XhtmlVisitor(std::string& out) : m_out(out) { }

    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.localName();
        if (name == "head" || name == "script" || name == "style" || name == "template" || name == "rt" || name == "rp")
            return false;
        if (isBlock(name)) {
            endLine();
            if (name == "pre")
                ++m_preformatted;
        } else if (name == "br") {
            m_out += '\n';
            m_spacePending = false;
        } else if (name == "td" || name == "th") {
            if (m_cellsInRow++ > 0)
                m_out += '\t';
            m_spacePending = false;
            ++m_cellDepth;
        } else if (name == "tr") {
            endLine();
            m_cellsInRow = 0;
        }
        return true;
    }

    void leave(const xml::Element& element) override
    {
        std::string_view name = element.localName();
        if (name == "td" || name == "th") {
            --m_cellDepth;
        } else if (name == "tr") {
            endLine();
        } else if (isBlock(name)) {
            if (name == "pre")
                --m_preformatted;
            endLine();
        }
    }

    void text(std::string_view text) override
    {
        std::string decoded;
        appendWithEntities(decoded, text);
        if (m_preformatted > 0) {
            m_out += decoded;
            return;
        }
        for (char c : decoded) {
            if (isHtmlSpace(c)) {
                m_spacePending = true;
                continue;
            }
            if (m_spacePending && !atLineStart())
                m_out += ' ';
            m_spacePending = false;
            m_out += c;
        }
    }

    void finish() { endLine(); }

private:
    bool atLineStart() const { return m_out.empty() || m_out.back() == '\n' || m_out.back() == '\t'; }

    // Blocks inside a table cell would cut its row: there they are only spaces.
    void endLine()
    {
        if (m_cellDepth > 0) {
            m_spacePending = true;
            return;
        }
        if (!atLineStart() || (!m_out.empty() && m_out.back() == '\t'))
            m_out += '\n';
        m_spacePending = false;
    }

    std::string& m_out;
    int m_preformatted = 0;
    int m_cellDepth = 0;
    size_t m_cellsInRow = 0;
    bool m_spacePending = false;
};

class ContainerVisitor : public xml::ElementVisitor {
public:
    bool enter(const xml::Element& element) override
    {
        if (element.localName() == "rootfile" && package.empty())
            package = resolvePartPath("", element.attribute("full-path"));
        return true;
    }

    std::string package;
};

class PackageVisitor : public xml::ElementVisitor {
public:
    explicit PackageVisitor(std::string_view packagePart) : m_packagePart(packagePart) { }

    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.localName();
        if (name == "item") {
            m_items[std::string(element.attribute("id"))]
                = { resolvePartPath(m_packagePart, element.attribute("href")), std::string(element.attribute("media-type")) };
        } else if (name == "itemref") {
            m_spine.emplace_back(element.attribute("idref"));
        } else if (name == "metadata") {
            return false;
        }
        return true;
    }

    std::vector<std::string> documents() const
    {
        std::vector<std::string> parts;
        for (const auto& id : m_spine) {
            auto item = m_items.find(id);
            if (item != m_items.end() && (item->second.second == "application/xhtml+xml" || item->second.second == "text/html"))
                parts.push_back(item->second.first);
        }
        return parts;
    }

private:
    std::string_view m_packagePart;
    std::map<std::string, std::pair<std::string, std::string>> m_items;   // id → part, media type
    std::vector<std::string> m_spine;
};

}

Status<> xhtmlText(std::string xhtml, std::string& out)
{
    XhtmlVisitor visitor(out);
    TRY(xml::walkXml(xhtml, "", visitor));
    visitor.finish();
    return Ok {};
}

Result<std::string> epubText(const zip::ZipArchive& package)
{
    std::string container = TRY(readPart(package, kContainer));
    ContainerVisitor rootfile;
    TRY(xml::walkXml(container, "", rootfile));
    if (rootfile.package.empty())
        return fail(Error { "EPUB: no package document" });
    std::string opf = TRY(readPart(package, rootfile.package));
    PackageVisitor spine(rootfile.package);
    TRY(xml::walkXml(opf, "", spine));
    // A chapter that is missing or no well-formed XHTML is skipped, as reading systems do, so
    // that one damaged chapter does not take the book with it; a book of nothing else fails.
    std::string out;
    std::optional<Error> firstFailure;
    size_t read = 0;
    for (const auto& part : spine.documents()) {
        auto xhtml = readPart(package, part);
        auto added = xhtml ? xhtmlText(std::move(*xhtml), out) : Status<>(fail(std::move(xhtml).error()));
        if (added)
            ++read;
        else if (!firstFailure)
            firstFailure = std::move(added).error();
    }
    if (read == 0 && firstFailure)
        return fail(std::move(*firstFailure));
    return out;
}

}
