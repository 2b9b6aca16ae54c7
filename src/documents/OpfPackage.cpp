#include "documents/OpfPackage.h"

#include "wrap/libxml2/XmlWalker.h"

#include <map>

namespace nearkit {

namespace {

class PackageVisitor : public xml::ElementVisitor {
public:
    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.localName();
        if (name == "item")
            m_items[std::string(element.attribute("id"))] = { std::string(element.attribute("href")), std::string(element.attribute("media-type")) };
        else if (name == "itemref")
            m_spine.emplace_back(element.attribute("idref"));
        return name != "metadata";   // titles and authors name no parts
    }

    std::vector<SpineItem> spine() const
    {
        std::vector<SpineItem> items;
        for (const auto& id : m_spine) {
            if (auto item = m_items.find(id); item != m_items.end())
                items.push_back(item->second);
        }
        return items;
    }

private:
    std::map<std::string, SpineItem> m_items;   // by manifest id
    std::vector<std::string> m_spine;
};

}

Result<std::vector<SpineItem>> opfSpine(std::string packageXml)
{
    PackageVisitor visitor;
    TRY(xml::walkXml(packageXml, "", visitor));
    return visitor.spine();
}

}
