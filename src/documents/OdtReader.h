#pragma once

#include "base/Result.h"
#include "text/PlainText.h"
#include "wrap/libxml2/XmlWalker.h"

#include <memory>
#include <string>
#include <vector>

namespace nearkit {

// The body text of an OpenDocument text file from its `content.xml` part: paragraphs and headings,
// spaces, tabs, line breaks, lists and tables, and its footnotes and endnotes, each marked with
// the citation the document shows (or its count among notes of its class, when it has none);
// comments are left out. Consumes the buffer; fails when the XML is not well-formed (an encrypted
// part is not XML) or has no body. odtBodyText is this text with the notes at its end.
Result<NotedText> odtText(std::string contentXml);
Result<std::string> odtBodyText(std::string contentXml);

// The walk behind every OpenDocument reader: the text of paragraphs, headings and tables under
// the elements it is shown, written to a target that its user may change between elements
// (presentations send their speaker notes to a text of their own).
class OdfText : public xml::Visitor {
public:
    // Notes are read by text documents; elsewhere (cells, slides) they are left out.
    enum class Notes { Skip, Keep };
    explicit OdfText(PlainText& target, Notes notes = Notes::Skip) : m_target(&target), m_keepsNotes(notes == Notes::Keep) { }
    void setTarget(PlainText& target) { m_target = &target; }

    bool enter(const xml::Element& element) override;
    void leave(const xml::Element& element) override;
    void text(std::string_view text) override;

private:
    // A note being read: its text is the target until it ends.
    struct OpenNote {
        PlainText* outer;
        int number;   // among the notes of its class, for a note without a citation
        std::string citation;
        std::unique_ptr<PlainText> text = std::make_unique<PlainText>();
    };
    void endNote();

    PlainText* m_target;
    bool m_keepsNotes;
    std::vector<OpenNote> m_notes;   // notes nest in notes
    int m_citationDepth = 0;
    int m_footnotes = 0;   // counted so far
    int m_endnotes = 0;
    std::vector<CellPlace> m_cells;   // open cells: tables nest in cells
    int m_paragraphDepth = 0;
    bool m_collapsing = true;   // white space now would be at a paragraph start or repeat one
};

}
