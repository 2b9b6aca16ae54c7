#include "wrap/pugixml/XmlWalker.h"

#include "base/Text.h"

#include <pugixml.hpp>

namespace nearkit::xml {

namespace {

pugi::xml_node nodeOf(const void* node)
{
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(node)));
}

// Finds the first element named `name` in document order, without recursion.
pugi::xml_node findElement(pugi::xml_node root, std::string_view name)
{
    pugi::xml_node node = root.first_child();
    while (node) {
        if (node.type() == pugi::node_element && name == node.name())
            return node;
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling() && node != root)
            node = node.parent();
        if (!node || node == root)
            break;
        node = node.next_sibling();
    }
    return {};
}

}

std::string_view Element::name() const
{
    return nodeOf(m_node).name();
}

std::string_view Element::localName() const
{
    std::string_view qualified = name();
    size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string_view Element::attribute(const char* qualifiedName) const
{
    return nodeOf(m_node).attribute(qualifiedName).value();
}

Status<> walkXml(std::string& xml, std::string_view rootName, Visitor& visitor)
{
    pugi::xml_document document;
    // White-space-only text is kept: in a document a lone space between two runs is content.
    unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;
    pugi::xml_parse_result parsed = document.load_buffer_inplace(xml.data(), xml.size(), options);
    if (!parsed)
        return fail(Error { std::string("XML: ") + parsed.description() });

    pugi::xml_node root = rootName.empty() ? pugi::xml_node(document) : findElement(document, rootName);
    if (!root)
        return fail(Error { "XML: no element " + std::string(rootName) });

    // Pre-order walk with an explicit climb, so that `leave` comes after an element's content.
    pugi::xml_node node = root.first_child();
    while (node) {
        bool descend = false;
        switch (node.type()) {
        case pugi::node_element:
            descend = visitor.enter(Element(node.internal_object()));
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata: {
            // The parser passes bytes through unchecked: a damaged part must not make our text invalid.
            std::string_view value = node.value();
            if (isValidUtf8(value))
                visitor.text(value);
            else
                visitor.text(repairedUtf8(value));
            break;
        }
        default:
            break;
        }
        if (descend && node.first_child()) {
            node = node.first_child();
            continue;
        }
        if (descend)
            visitor.leave(Element(node.internal_object()));
        while (!node.next_sibling()) {
            node = node.parent();
            if (!node || node == root)
                return Ok {};
            visitor.leave(Element(node.internal_object()));
        }
        node = node.next_sibling();
    }
    return Ok {};
}

}
