#include "documents/EpubReader.h"

#include "base/Text.h"
#include "documents/HtmlRenderer.h"
#include "documents/OpfPackage.h"
#include "documents/PackageParts.h"
#include "wrap/libxml2/XmlWalker.h"
#include "wrap/zip/ZipArchive.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace nearkit {

namespace {

constexpr std::string_view kContainer = "META-INF/container.xml";

// The named characters that XHTML files carry over from HTML; an XML parser leaves them as written.
void appendWithEntities(std::string& out, std::string_view text)
{
    static constexpr std::pair<std::string_view, std::string_view> kEntities[] = { { "&nbsp;", "\u00A0" }, { "&mdash;", "\u2014" },
        { "&ndash;", "\u2013" }, { "&hellip;", "\u2026" }, { "&lsquo;", "\u2018" }, { "&rsquo;", "\u2019" }, { "&ldquo;", "\u201C" },
        { "&rdquo;", "\u201D" }, { "&middot;", "\u00B7" }, { "&copy;", "\u00A9" }, { "&shy;", "" } };
    size_t at = 0;
    while (at < text.size()) {
        size_t amp = text.find('&', at);
        out.append(text.substr(at, amp - at));
        if (amp == std::string_view::npos)
            return;
        auto entity
            = std::find_if(std::begin(kEntities), std::end(kEntities), [&](const auto& pair) { return text.substr(amp).starts_with(pair.first); });
        if (entity == std::end(kEntities)) {
            out += '&';
            at = amp + 1;
        } else {
            out.append(entity->second);
            at = amp + entity->first.size();
        }
    }
}

// XHTML elements as the XML walker finds them, shown by the renderer every HTML goes through.
class XhtmlVisitor : public xml::Visitor {
public:
    bool enter(const xml::Element& element) override
    {
        return renderer.enter(element.localName(), [&](const char* name) { return element.attribute(name); });
    }
    void leave(const xml::Element& element) override { renderer.leave(element.localName()); }
    void text(std::string_view text) override
    {
        std::string decoded;
        appendWithEntities(decoded, text);
        renderer.text(decoded);
    }

    HtmlRenderer renderer;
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

}

Status<> xhtmlText(std::string xhtml, std::string& out)
{
    XhtmlVisitor visitor;
    TRY(xml::walkXml(xhtml, "", visitor));
    out += visitor.renderer.take();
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
    auto spine = TRY(opfSpine(std::move(opf)));
    // A chapter that is missing or no well-formed XHTML is skipped, as reading systems do, so
    // that one damaged chapter does not take the book with it; a book of nothing else fails.
    std::string out;
    std::optional<Error> firstFailure;
    size_t read = 0;
    for (const auto& item : spine) {
        if (item.mediaType != "application/xhtml+xml" && item.mediaType != "text/html")
            continue;
        std::string part = resolvePartPath(rootfile.package, item.href);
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
