#include "wrap/libxml2/XmlWalker.h"

#include "base/Text.h"

#include <climits>
#include <libxml/xmlreader.h>
#include <memory>

namespace nearkit::xml {

namespace {

struct ReaderCloser {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

xmlTextReaderPtr readerOf(void* reader) { return static_cast<xmlTextReaderPtr>(reader); }

std::string_view view(const xmlChar* text)
{
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// Keeps the parser's first complaint for the failure; nothing reaches standard error.
void keepError(void* context, xmlErrorPtr error)
{
    auto& message = *static_cast<std::string*>(context);
    if (!error || error->level == XML_ERR_WARNING)
        return;
    if (message.empty())
        message = error->message ? std::string(trimmed(error->message, Blank::SpacesAndNewlines)) : "not well-formed";
}

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

// XHTML parts use HTML's named characters (&nbsp;) without declaring them, which makes them
// malformed XML. Their ampersands are escaped, so that the names stay in the text as written
// for the reader to resolve. Parts that declare entities of their own are left alone.
void escapeUndeclaredEntities(std::string& xml)
{
    if (xml.find("<!ENTITY") != std::string::npos)
        return;
    std::string escaped;
    size_t copied = 0;
    for (size_t at = xml.find('&'); at != std::string::npos; at = xml.find('&', at + 1)) {
        size_t end = at + 1;
        while (end < xml.size() && isNameCharacter(xml[end]))
            ++end;
        std::string_view name = std::string_view(xml).substr(at + 1, end - at - 1);
        bool undeclared = end < xml.size() && xml[end] == ';' && !name.empty() && name != "amp" && name != "lt" && name != "gt"
            && name != "quot" && name != "apos";
        if (!undeclared)
            continue;
        escaped.append(xml, copied, at + 1 - copied);
        escaped += "amp;";
        copied = at + 1;
    }
    if (copied == 0)
        return;
    escaped.append(xml, copied, std::string::npos);
    xml = std::move(escaped);
}

bool isText(int type)
{
    return type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE
        || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE;
}

}

std::string_view Element::name() const
{
    return view(xmlTextReaderConstName(readerOf(m_reader)));
}

std::string_view Element::localName() const
{
    std::string_view qualified = name();
    size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The attribute nodes belong to the element being read, so their values live as long as this call.
std::string_view Element::attribute(const char* qualifiedName) const
{
    xmlNodePtr node = xmlTextReaderCurrentNode(readerOf(m_reader));
    if (!node || node->type != XML_ELEMENT_NODE)
        return {};
    std::string_view wanted(qualifiedName);
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
        std::string_view local = view(attribute->name);
        std::string_view prefix = attribute->ns ? view(attribute->ns->prefix) : std::string_view();
        bool matches = prefix.empty() ? wanted == local
                                      : wanted.size() == prefix.size() + 1 + local.size() && wanted.starts_with(prefix)
                && wanted[prefix.size()] == ':' && wanted.ends_with(local);
        if (!matches)
            continue;
        xmlNodePtr value = attribute->children;
        if (value && value->type == XML_TEXT_NODE && !value->next)
            return view(value->content);
        return {};
    }
    return {};
}

Status<> walkXml(std::string& xml, std::string_view rootName, Visitor& visitor)
{
    if (xml.size() > INT_MAX)
        return fail(Error::tooLarge("XML: part too large"));
    // Bytes that are not UTF-8 become U+FFFD rather than costing the whole part; UTF-16 parts,
    // which begin with a byte-order mark, are the parser's to decode.
    bool wide = xml.starts_with("\xFF\xFE") || xml.starts_with("\xFE\xFF");
    bool repaired = !wide && !isValidUtf8(xml);
    if (repaired)
        xml = repairedUtf8(xml);
    if (!wide)
        escapeUndeclaredEntities(xml);
    // No entity is loaded or expanded (references stay unexpanded and carry no text), so neither
    // outside files nor entity bombs can be reached.
    std::unique_ptr<xmlTextReader, ReaderCloser> reader(xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr,
        repaired ? "UTF-8" : nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
    if (!reader)
        return fail(Error { "XML: cannot start reading" });
    std::string problem;
    xmlTextReaderSetStructuredErrorHandler(reader.get(), keepError, &problem);
    xmlTextReaderPtr r = reader.get();

    int rootDepth = rootName.empty() ? -1 : INT_MAX;   // INT_MAX: the root is still to be found
    int status = xmlTextReaderRead(r);
    while (status == 1) {
        int type = xmlTextReaderNodeType(r);
        int depth = xmlTextReaderDepth(r);
        bool skip = false;
        if (rootDepth == INT_MAX) {
            if (type == XML_READER_TYPE_ELEMENT && view(xmlTextReaderConstName(r)) == rootName) {
                rootDepth = depth;
                if (xmlTextReaderIsEmptyElement(r))
                    break;
            }
        } else if (depth <= rootDepth && type == XML_READER_TYPE_END_ELEMENT) {
            if (rootDepth >= 0)
                break;   // the root ends; the rest of the document is not asked for
        } else if (depth - rootDepth > kMaxDepth) {
            return fail(Error::tooDeep("XML: nested too deeply"));
        } else if (type == XML_READER_TYPE_ELEMENT) {
            Element element(r);
            bool descend = visitor.enter(element);
            if (xmlTextReaderIsEmptyElement(r)) {
                if (descend)
                    visitor.leave(element);
            } else {
                skip = !descend;
            }
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            visitor.leave(Element(r));
        } else if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
            visitor.text("&" + std::string(view(xmlTextReaderConstName(r))) + ";");
        } else if (isText(type)) {
            std::string_view value = view(xmlTextReaderConstValue(r));
            if (isValidUtf8(value))
                visitor.text(value);
            else
                visitor.text(repairedUtf8(value));
        }
        status = skip ? xmlTextReaderNext(r) : xmlTextReaderRead(r);
    }
    if (problem.find("depth") != std::string::npos)   // the parser's own bound, met before the root
        return fail(Error::tooDeep("XML: nested too deeply"));
    if (status < 0 || !problem.empty())
        return fail(Error { "XML: " + (problem.empty() ? std::string("not well-formed") : problem) });
    if (rootDepth == INT_MAX)
        return fail(Error { "XML: no element " + std::string(rootName) });
    return Ok {};
}

}
