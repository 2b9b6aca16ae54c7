#include "wrap/libxml2/XmlWalker.h"

#include "base/Text.h"

#include <climits>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlversion.h>
#include <map>
#include <memory>
#include <string>

namespace nearkit::xml {

namespace {

std::string_view view(const xmlChar* text)
{
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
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
        bool undeclared = end < xml.size() && xml[end] == ';' && !name.empty() && name != "amp" && name != "lt" && name != "gt" && name != "quot"
            && name != "apos";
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

// The state of one walk, reached from libxml2's callbacks. Text is gathered until the next tag so
// that the visitor sees each run of character data whole, as a tree parser would give it.
struct Walk {
    Walk(std::string_view root, Visitor& target) : rootName(root), visitor(target) { }

    std::string_view rootName;
    Visitor& visitor;
    int depth = 0;             // of the element being read, the document element being 1
    int rootDepth = INT_MAX;   // INT_MAX: the root is still to be found; 0: the whole document
    int skipUntil = 0;         // while non-zero, the depth of an element whose content is skipped
    bool rootEnded = false;
    bool tooDeep = false;
    std::string text;
    std::string name;   // qualified name of the element being reported
    std::string problem;
    int problemCode = XML_ERR_OK;   // libxml2's code of the first complaint
    // libxml2 interns names, so the same pair of pointers is the same name for the whole walk:
    // the qualified names are made once each rather than at every tag.
    std::map<std::pair<const xmlChar*, const xmlChar*>, std::string> qualifiedNames;

    bool inside() const { return !rootEnded && rootDepth != INT_MAX && depth > rootDepth && skipUntil == 0; }

    void flushText()
    {
        if (text.empty())
            return;
        if (inside()) {
            if (isValidUtf8(text))
                visitor.text(text);
            else
                visitor.text(repairedUtf8(text));
        }
        text.clear();
    }
};

Walk& walkOf(void* context)
{
    return *static_cast<Walk*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// A document of many distinct names (only a hostile one has thousands) makes the rest anew.
constexpr size_t kMaxKeptNames = 4096;

std::string_view qualified(Walk& walk, const xmlChar* localName, const xmlChar* prefix)
{
    auto key = std::make_pair(localName, prefix);
    if (auto kept = walk.qualifiedNames.find(key); kept != walk.qualifiedNames.end())
        return kept->second;
    std::string& out = walk.name;
    out.clear();
    if (prefix) {
        out += view(prefix);
        out += ':';
    }
    out += view(localName);
    if (walk.qualifiedNames.size() < kMaxKeptNames)
        return walk.qualifiedNames.emplace(key, out).first->second;
    return out;
}

void startElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int, const xmlChar**, int attributeCount, int,
    const xmlChar** attributes)
{
    Walk& walk = walkOf(context);
    walk.flushText();
    ++walk.depth;
    if (walk.rootEnded || walk.skipUntil)
        return;
    if (walk.rootDepth == INT_MAX) {
        if (qualified(walk, localName, prefix) == walk.rootName)
            walk.rootDepth = walk.depth;
        return;
    }
    if (walk.depth - walk.rootDepth > kMaxDepth) {
        walk.tooDeep = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
        return;
    }
    Element element(qualified(walk, localName, prefix), attributes, attributeCount);
    if (!walk.visitor.enter(element))
        walk.skipUntil = walk.depth;
}

void endElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*)
{
    Walk& walk = walkOf(context);
    walk.flushText();
    int depth = walk.depth--;
    if (walk.rootEnded)
        return;
    if (walk.skipUntil) {
        if (depth == walk.skipUntil)
            walk.skipUntil = 0;
        return;
    }
    if (depth == walk.rootDepth) {
        walk.rootEnded = true;   // the rest of the document is not asked for
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
        return;
    }
    if (walk.rootDepth != INT_MAX && depth > walk.rootDepth)
        walk.visitor.leave(Element(qualified(walk, localName, prefix), nullptr, 0));
}

void characters(void* context, const xmlChar* text, int length)
{
    Walk& walk = walkOf(context);
    if (walk.inside())
        walk.text.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
}

// libxml2 keeps the entities a streaming parse declares in a document of its own, marked by this
// version text (its "SAX compatibility mode"); internal entities go there without our help.
const xmlChar* const kDeclarationsVersion = BAD_CAST "SAX compatibility mode document";

// External entities and parameter entities are declared here, in the same document. An external
// one becomes an internal one whose text is its own reference, so that it stays in the text as
// written (as undeclared names do) and nothing is ever loaded: libxml2 would leave it undeclared
// otherwise, and a reference to it would fail the whole part. An external parameter entity
// declares nothing. A parameter entity of the document's own is kept for its declarations.
void declareEntity(void* context, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId, xmlChar* content)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    bool parameter = type == XML_INTERNAL_PARAMETER_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY;
    bool external
        = type == XML_EXTERNAL_GENERAL_PARSED_ENTITY || type == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY;
    if (!parameter && !external)
        return;
    if (!parser->myDoc) {
        parser->myDoc = xmlNewDoc(kDeclarationsVersion);
        if (!parser->myDoc)
            return;
        parser->myDoc->properties = XML_DOC_INTERNAL;
    }
    if (!parser->myDoc->intSubset && !xmlCreateIntSubset(parser->myDoc, BAD_CAST "declarations", nullptr, nullptr))
        return;
    if (!external) {
        xmlAddDocEntity(parser->myDoc, name, type, publicId, systemId, content);
        return;
    }
    std::string asWritten = parameter ? std::string() : "&#38;" + std::string(view(name)) + ";";
    xmlAddDocEntity(
        parser->myDoc, name, parameter ? XML_INTERNAL_PARAMETER_ENTITY : XML_INTERNAL_GENERAL_ENTITY, nullptr, nullptr, BAD_CAST asWritten.c_str());
}

// Keeps the parser's first complaint for the failure; nothing reaches standard error.
void keepError(void* context, xmlErrorPtr error)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (!parser || !parser->_private || !error || error->level == XML_ERR_WARNING)
        return;
    Walk& walk = *static_cast<Walk*>(parser->_private);
    if (walk.problem.empty()) {
        walk.problem = error->message ? std::string(trimmed(error->message, Blank::SpacesAndNewlines)) : "not well-formed";
        walk.problemCode = error->code;
    }
}

// Whether libxml2 stopped at its own bound on nesting, which it reaches before ours when the
// root lies deep. 2.9 reports it as an internal error, later versions as a resource limit.
bool isNestingLimit(int code)
{
#if LIBXML_VERSION >= 21100
    if (code == XML_ERR_RESOURCE_LIMIT)
        return true;
#endif
    return code == XML_ERR_INTERNAL_ERROR;
}

struct ParserCloser {
    void operator()(xmlParserCtxt* parser) const
    {
        xmlFreeDoc(parser->myDoc);
        xmlFreeParserCtxt(parser);
    }
};

}

std::string_view Element::localName() const
{
    size_t colon = m_name.find(':');
    return colon == std::string_view::npos ? m_name : m_name.substr(colon + 1);
}

std::string_view Element::attribute(const char* qualifiedName) const
{
    const auto* attributes = static_cast<const xmlChar* const*>(m_attributes);
    std::string_view wanted(qualifiedName);
    for (int k = 0; k < m_count; ++k) {
        std::string_view local = view(attributes[5 * k]);
        std::string_view prefix = view(attributes[5 * k + 1]);
        bool matches = prefix.empty() ? wanted == local
                                      : wanted.size() == prefix.size() + 1 + local.size() && wanted.starts_with(prefix)
                && wanted[prefix.size()] == ':' && wanted.ends_with(local);
        if (matches)
            return std::string_view(
                reinterpret_cast<const char*>(attributes[5 * k + 3]), static_cast<size_t>(attributes[5 * k + 4] - attributes[5 * k + 3]));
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

    xmlSAXHandler handler {};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = startElement;
    handler.endElementNs = endElement;
    handler.characters = characters;
    handler.cdataBlock = characters;
    handler.serror = keepError;
    // An external DTD subset has no handler, so it is never loaded.
    handler.entityDecl = declareEntity;
    handler.getParameterEntity = xmlSAX2GetParameterEntity;
    Walk walk(rootName, visitor);
    walk.rootDepth = rootName.empty() ? 0 : INT_MAX;

    std::unique_ptr<xmlParserCtxt, ParserCloser> parser(xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr));
    if (!parser)
        return fail(Error { "XML: cannot start reading" });
    parser->_private = &walk;
    // No entity is loaded or expanded from outside (see declareEntity), and the network is never used.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (repaired)
        xmlSwitchEncoding(parser.get(), XML_CHAR_ENCODING_UTF8);
    // Pieces keep the parser's own buffer small; the part itself is already in memory.
    constexpr size_t kPiece = 1 << 20;
    for (size_t at = 0; at < xml.size() && !walk.rootEnded && !walk.tooDeep;) {
        size_t size = std::min(kPiece, xml.size() - at);
        at += size;
        if (xmlParseChunk(parser.get(), xml.data() + at - size, static_cast<int>(size), at == xml.size()) != 0)
            break;
    }
    if (xml.empty())
        xmlParseChunk(parser.get(), nullptr, 0, 1);
    if (walk.tooDeep || isNestingLimit(walk.problemCode))
        return fail(Error::tooDeep("XML: nested too deeply"));
    if (walk.rootEnded)
        return Ok {};
    if (!walk.problem.empty() || !parser->wellFormed)
        return fail(Error { "XML: " + (walk.problem.empty() ? std::string("not well-formed") : walk.problem) });
    if (walk.rootDepth == INT_MAX)
        return fail(Error { "XML: no element " + std::string(rootName) });
    return Ok {};
}

}
