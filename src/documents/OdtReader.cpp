#include "documents/OdtReader.h"

#include "base/Text.h"
#include "text/PlainText.h"
#include "wrap/libxml2/XmlWalker.h"

#include <algorithm>
#include <string_view>

namespace nearkit {

namespace {

constexpr int64_t kMaxRepeatedSpaces = 1000;

bool isSkipped(std::string_view name)
{
    static constexpr std::string_view kSkipped[] = {
        "office:annotation",
        "text:tracked-changes",
        "text:sequence-decls",
        "text:variable-decls",
        "text:user-field-decls",
        "office:forms",
        "svg:title",
        "svg:desc",
    };
    return std::find(std::begin(kSkipped), std::end(kSkipped), name) != std::end(kSkipped);
}

// A run of equal cells is written once.
CellPlace repeatedPlace(const xml::Element& cell)
{
    CellPlace place;
    place.repeat = static_cast<uint32_t>(
        std::clamp<int64_t>(parseDecimal(cell.attribute("table:number-columns-repeated"), Sign::PlusOnly).value_or(1), 1, TableGrid::kMaxColumns));
    return place;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}

// Inside a paragraph, runs of white space in the XML are one space, and none at the start:
// spaces that count are written as text:s.
bool OdfText::enter(const xml::Element& element)
{
    std::string_view name = element.name();
    if (isSkipped(name))
        return false;
    if (name == "text:note") {
        if (!m_keepsNotes)
            return false;
        int& count = element.attribute("text:note-class") == "endnote" ? m_endnotes : m_footnotes;
        m_notes.push_back(OpenNote { m_target, ++count, {} });
        m_target = m_notes.back().text.get();
    } else if (name == "text:note-citation") {
        ++m_citationDepth;
    } else if (name == "text:p" || name == "text:h") {
        ++m_paragraphDepth;
        m_collapsing = true;
    } else if (name == "text:s") {
        int64_t count = parseDecimal(element.attribute("text:c"), Sign::PlusOnly).value_or(1);
        m_target->append(std::string(static_cast<size_t>(std::clamp<int64_t>(count, 1, kMaxRepeatedSpaces)), ' '));
        m_collapsing = false;
    } else if (name == "text:tab") {
        m_target->tab();
        m_collapsing = false;
    } else if (name == "text:line-break") {
        m_target->lineBreak();
        m_collapsing = true;
    } else if (name == "table:covered-table-cell") {
        // A covered position shows empty, whatever text it kept from before the merge.
        m_target->cellStart();
        m_target->cellEnd(repeatedPlace(element));
        return false;
    } else if (name == "table:table-cell") {
        m_target->cellStart();
        m_cells.push_back(repeatedPlace(element));
    } else if (name == "table:table") {
        m_target->tableStart();
    }
    return true;
}

void OdfText::leave(const xml::Element& element)
{
    std::string_view name = element.name();
    if (name == "text:note" && !m_notes.empty()) {
        endNote();
    } else if (name == "text:note-citation") {
        --m_citationDepth;
    } else if (name == "text:p" || name == "text:h") {
        --m_paragraphDepth;
        m_target->paragraphEnd();
        m_collapsing = true;
    } else if (name == "table:table-cell" && !m_cells.empty()) {
        m_target->cellEnd(m_cells.back());
        m_cells.pop_back();
    } else if (name == "table:table") {
        m_target->tableEnd();
    } else if (name == "table:table-row") {
        m_target->rowEnd();
    }
}

// The mark goes where the note stands in the text around it, which goes on after it.
void OdfText::endNote()
{
    OpenNote note = std::move(m_notes.back());
    m_notes.pop_back();
    m_target = note.outer;
    std::string mark(trimmed(note.citation, Blank::SpacesAndNewlines));
    if (mark.empty())
        mark = std::to_string(note.number);
    m_target->note(mark, note.text->takeNoted());
    m_collapsing = false;
}

void OdfText::text(std::string_view text)
{
    if (m_citationDepth > 0) {
        if (!m_notes.empty())
            m_notes.back().citation.append(text);
        return;
    }
    if (m_paragraphDepth == 0)
        return;
    std::string collapsed;
    collapsed.reserve(text.size());
    for (char c : text) {
        if (isXmlSpace(c)) {
            if (!m_collapsing)
                collapsed += ' ';
            m_collapsing = true;
        } else {
            collapsed += c;
            m_collapsing = false;
        }
    }
    m_target->append(collapsed);
}

Result<NotedText> odtText(std::string contentXml)
{
    PlainText text;
    OdfText visitor(text, OdfText::Notes::Keep);
    TRY(xml::walkXml(contentXml, "office:body", visitor));
    return text.takeNoted();
}

Result<std::string> odtBodyText(std::string contentXml)
{
    return odtText(std::move(contentXml)).map(withNotesAtEnd);
}

}
