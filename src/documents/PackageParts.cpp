#include "documents/PackageParts.h"

#include "base/Paths.h"
#include "base/Text.h"
#include "text/DocumentLimits.h"
#include "wrap/libxml2/XmlWalker.h"
#include "wrap/zip/ZipArchive.h"

namespace nearkit {

namespace {

std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size() && hexDigitValue(text[at + 1]) >= 0 && hexDigitValue(text[at + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(text[at + 1]) * 16 + hexDigitValue(text[at + 2]));
            at += 2;
        } else {
            out += text[at];
        }
    }
    return out;
}

class RelationshipsVisitor : public xml::ElementVisitor {
public:
    RelationshipsVisitor(std::string_view part, std::vector<Relationship>& out) : m_part(part), m_out(out) { }

    bool enter(const xml::Element& element) override
    {
        if (element.localName() == "Relationship" && element.attribute("TargetMode") != "External") {
            std::string_view type = element.attribute("Type");
            m_out.push_back({ std::string(element.attribute("Id")), std::string(type.substr(type.rfind('/') + 1)),
                resolvePartPath(m_part, element.attribute("Target")) });
        }
        return true;
    }

private:
    std::string_view m_part;
    std::vector<Relationship>& m_out;
};

}

std::string resolvePartPath(std::string_view fromPart, std::string_view target)
{
    target = target.substr(0, target.find('#'));
    std::string folder;
    if (!target.starts_with('/'))
        folder = std::string(fromPart.substr(0, fromPart.rfind('/') == std::string_view::npos ? 0 : fromPart.rfind('/')));
    // Members are named from the package's root, without the leading slash.
    return withoutDotSegments("/" + folder + "/" + percentDecoded(target)).substr(1);
}

Result<std::vector<Relationship>> partRelationships(const zip::ZipArchive& package, std::string_view part)
{
    size_t slash = part.rfind('/');
    std::string folder = slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
    std::string name(slash == std::string_view::npos ? part : part.substr(slash + 1));
    std::string relsPath = folder + "_rels/" + name + ".rels";
    std::vector<Relationship> relationships;
    if (!package.contains(relsPath))
        return relationships;
    std::string xml = TRY(readPart(package, relsPath));
    RelationshipsVisitor visitor(part, relationships);
    TRY(xml::walkXml(xml, "", visitor));
    return relationships;
}

Result<std::string> readPart(const zip::ZipArchive& package, std::string_view part)
{
    return package.read(part, kMaxMemberBytes);
}

}
