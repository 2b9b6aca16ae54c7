#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

namespace nearkit::xml {

// One element met during a walk; valid only during the call it is passed to.
class Element {
public:
    // `attributes` is libxml2's array of five pointers per attribute (local name, prefix, URI,
    // value start, value end).
    Element(std::string_view name, const void* attributes, int count) : m_name(name), m_attributes(attributes), m_count(count) { }
    // The qualified name as written ("w:p"), and the part after the prefix ("p").
    std::string_view name() const { return m_name; }
    std::string_view localName() const;
    // The attribute's value, or empty when the element has none of that qualified name. As written:
    // not checked for valid UTF-8.
    std::string_view attribute(const char* qualifiedName) const;

private:
    std::string_view m_name;
    const void* m_attributes;
    int m_count;
};

// What a walk reports, in document order.
class Visitor {
public:
    virtual ~Visitor() = default;
    // Return false to skip the element's content; `leave` is then not called for it.
    virtual bool enter(const Element& element) = 0;
    virtual void leave(const Element& element) = 0;
    // Character data, CDATA included, entities resolved, white space kept; always valid UTF-8
    // (invalid bytes become U+FFFD).
    virtual void text(std::string_view text) = 0;
};

// A visitor that looks only at elements as they begin: most package parts are lists of entries.
class ElementVisitor : public Visitor {
public:
    void leave(const Element&) override { }
    void text(std::string_view) override { }
};

// The deepest nesting a walk follows. Real documents stay far below it (tables in tables add four
// levels each); a deeper file is refused as too deeply nested rather than read.
inline constexpr int kMaxDepth = 200;

// Reads `xml` with a streaming parser (no tree is built, so memory does not grow with the
// document; text between two tags reaches the visitor in one piece) and walks the elements below `rootName` (a qualified name; the first element of that
// name in document order), or the whole document when `rootName` is empty. Fails when the XML is
// not well-formed or the root element is missing, and with Error::tooLarge when it nests deeper
// than kMaxDepth. Entities are never loaded from outside and the network is never used. The buffer
// is only read; it is taken by reference so that callers keep one copy.
Status<> walkXml(std::string& xml, std::string_view rootName, Visitor& visitor);

}
