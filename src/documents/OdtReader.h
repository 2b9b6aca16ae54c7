#pragma once

#include "base/Result.h"
#include "text/PlainText.h"
#include "wrap/libxml2/XmlWalker.h"

#include <string>
#include <vector>

namespace nearkit {

// The body text of an OpenDocument text file from its `content.xml` part: paragraphs and headings,
// spaces, tabs, line breaks, lists and tables; notes and comments are left out. Consumes the
// buffer; fails when the XML is not well-formed (an encrypted part is not XML) or has no body.
Result<std::string> odtBodyText(std::string contentXml);

// The walk behind every OpenDocument reader: the text of paragraphs, headings and tables under
// the elements it is shown, written to a target that its user may change between elements
// (presentations send their speaker notes to a text of their own).
class OdfText : public xml::Visitor {
public:
    explicit OdfText(PlainText& target) : m_target(&target) { }
    void setTarget(PlainText& target) { m_target = &target; }

    bool enter(const xml::Element& element) override;
    void leave(const xml::Element& element) override;
    void text(std::string_view text) override;

private:
    PlainText* m_target;
    std::vector<CellPlace> m_cells;   // open cells: tables nest in cells
    int m_paragraphDepth = 0;
    bool m_collapsing = true;   // white space now would be at a paragraph start or repeat one
};

}
