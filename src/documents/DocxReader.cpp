#include "documents/DocxReader.h"

#include "base/Text.h"
#include "text/PlainText.h"
#include "wrap/libxml2/XmlWalker.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace nearkit {

namespace {

// Subtrees without body text: properties (which hold tab stops named like tabs), deleted and
// moved-away revisions, field instructions, and the legacy copy of drawings that Word writes
// after the modern one.
bool isSkipped(std::string_view name)
{
    static constexpr std::string_view kSkipped[] = {
        "w:pPr",
        "w:rPr",
        "w:tblPr",
        "w:tblGrid",
        "w:sectPr",
        "w:del",
        "w:moveFrom",
        "w:instrText",
        "w:delText",
        "w:delInstrText",
        "mc:Fallback",
    };
    return std::find(std::begin(kSkipped), std::end(kSkipped), name) != std::end(kSkipped);
}

// Word's default numbering of endnotes.
std::string lowerRoman(int number)
{
    static constexpr std::pair<int, std::string_view> kNumerals[] = { { 1000, "m" }, { 900, "cm" }, { 500, "d" }, { 400, "cd" }, { 100, "c" },
        { 90, "xc" }, { 50, "l" }, { 40, "xl" }, { 10, "x" }, { 9, "ix" }, { 5, "v" }, { 4, "iv" }, { 1, "i" } };
    std::string out;
    for (const auto& [value, numeral] : kNumerals) {
        for (; number >= value; number -= value)
            out += numeral;
    }
    return out;
}

bool isOn(std::string_view value)
{
    return value == "1" || value == "true" || value == "on";
}

// Reads the body of document.xml, or (with a note part's root) the notes of a notes part, each
// into a text of its own.
class DocxVisitor : public xml::Visitor {
public:
    DocxVisitor(const ChunkText& chunkText, const DocxNotes& notes) : m_chunkText(chunkText), m_notes(notes) { }

    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.name();
        if (isSkipped(name))
            return false;
        if (name == "w:footnote" || name == "w:endnote") {
            // Separators and continuation notices are the lines Word draws above notes, not notes.
            if (!element.attribute("w:type").empty() && element.attribute("w:type") != "normal")
                return false;
            m_noteId = element.attribute("w:id");
            m_noteText.emplace();
            m_target = &*m_noteText;
            return true;
        }
        if ((name == "w:footnoteReference" || name == "w:endnoteReference") && m_target == &m_text) {
            reference(name == "w:footnoteReference" ? Kind::Footnote : Kind::Endnote, element.attribute("w:id"),
                isOn(element.attribute("w:customMarkFollows")));
            return false;
        }
        if (name == "w:altChunk") {
            chunk(element.attribute("r:id"));
            return false;
        }
        if (name == "w:t")
            ++m_textDepth;
        else if (name == "w:tab" || name == "w:ptab")
            m_target->tab();
        else if (name == "w:br" || name == "w:cr")
            m_target->lineBreak();
        else if (name == "w:noBreakHyphen")
            m_target->append(U'\u2011');
        else if (name == "w:tc") {
            m_target->cellStart();
            m_cells.push_back({});
        } else if (name == "w:tbl")
            m_target->tableStart();
        else if (name == "w:gridSpan" && !m_cells.empty())
            m_cells.back().place.columns = static_cast<uint32_t>(
                std::clamp<int64_t>(parseDecimal(element.attribute("w:val"), Sign::PlusOnly).value_or(1), 1, TableGrid::kMaxColumns));
        else if (name == "w:gridBefore")
            skipColumns(element.attribute("w:val"));
        else if (name == "w:vMerge" && !m_cells.empty())
            m_cells.back().continued = element.attribute("w:val") != "restart";   // no value: it continues the cell above
        return true;
    }

    void leave(const xml::Element& element) override
    {
        std::string_view name = element.name();
        if (name == "w:t")
            --m_textDepth;
        else if (name == "w:r" && m_customMark)
            placeNote(*m_customMark, {});   // no mark followed: the count's
        else if ((name == "w:footnote" || name == "w:endnote") && m_noteText) {
            m_noteTexts.insert_or_assign(std::move(m_noteId), m_noteText->takeNoted());
            m_noteText.reset();
            m_target = &m_text;
        } else if (name == "w:p")
            m_target->paragraphEnd();
        else if (name == "w:tc" && !m_cells.empty()) {
            m_target->cellEnd(m_cells.back().place);
            m_cells.pop_back();
        } else if (name == "w:tbl")
            m_target->tableEnd();
        else if (name == "w:tr")
            m_target->rowEnd();
    }

    void text(std::string_view text) override
    {
        if (m_textDepth > 0 && m_customMark) {
            placeNote(*m_customMark, text);
            return;
        }
        // A cell that continues a vertical merge stands for the cell above: the text is there.
        if (m_textDepth > 0 && (m_cells.empty() || !m_cells.back().continued))
            m_target->append(text);
    }

    NotedText take() { return m_text.takeNoted(); }
    DocxNoteTexts takeNotes() { return std::move(m_noteTexts); }

private:
    enum class Kind { Footnote, Endnote };
    struct Reference {
        Kind kind;
        std::string id;
    };

    // A reference whose custom mark follows waits for the mark's text; the others are numbered.
    void reference(Kind kind, std::string_view id, bool customMark)
    {
        if (customMark)
            m_customMark = Reference { kind, std::string(id) };
        else
            placeNote(Reference { kind, std::string(id) }, {});
    }

    void placeNote(const Reference& reference, std::string_view customMark)
    {
        m_customMark.reset();
        std::string mark(customMark);
        if (mark.empty())
            mark = reference.kind == Kind::Footnote ? std::to_string(++m_footnotes) : lowerRoman(++m_endnotes);
        const DocxNoteTexts& texts = reference.kind == Kind::Footnote ? m_notes.footnotes : m_notes.endnotes;
        auto found = texts.find(reference.id);
        m_target->note(mark, found == texts.end() ? NotedText {} : found->second);
    }

    // An imported part's lines are paragraphs of their own, so that in a table cell they stay in the cell.
    void chunk(std::string_view id)
    {
        std::optional<std::string> text = m_chunkText ? m_chunkText(id) : std::nullopt;
        if (!text)
            return;
        std::string_view rest = *text;
        while (!rest.empty()) {
            size_t end = std::min(rest.find('\n'), rest.size());
            m_target->append(rest.substr(0, end));
            m_target->paragraphEnd();
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }

    // A row that starts past the table's first columns (w:gridBefore) leaves them empty, so that
    // its cells stay under their headers.
    void skipColumns(std::string_view count)
    {
        CellPlace place;
        place.columns = static_cast<uint32_t>(std::clamp<int64_t>(parseDecimal(count, Sign::PlusOnly).value_or(0), 0, TableGrid::kMaxColumns));
        if (place.columns == 0)
            return;
        m_text.cellStart();
        m_text.cellEnd(place);
    }

    struct Cell {
        CellPlace place;
        bool continued = false;
    };

    const ChunkText& m_chunkText;
    const DocxNotes& m_notes;
    std::vector<Cell> m_cells;   // open cells: tables nest in cells
    PlainText m_text;
    PlainText* m_target = &m_text;   // the body, or the note being read
    int m_textDepth = 0;

    int m_footnotes = 0;   // numbered so far
    int m_endnotes = 0;
    std::optional<Reference> m_customMark;

    std::optional<PlainText> m_noteText;   // of a notes part: the note being read, and those read
    std::string m_noteId;
    DocxNoteTexts m_noteTexts;
};

}

Result<NotedText> docxText(std::string documentXml, const ChunkText& chunkText, const DocxNotes& notes)
{
    DocxVisitor visitor(chunkText, notes);
    TRY(xml::walkXml(documentXml, "w:body", visitor));
    return visitor.take();
}

Result<std::string> docxBodyText(std::string documentXml, const ChunkText& chunkText)
{
    return docxText(std::move(documentXml), chunkText, {}).map(withNotesAtEnd);
}

DocxNoteTexts docxNoteTexts(std::string notesXml)
{
    if (notesXml.empty())
        return {};
    ChunkText noChunks;
    DocxNotes noNotes;
    DocxVisitor visitor(noChunks, noNotes);
    (void)xml::walkXml(notesXml, "", visitor);   // a broken part gives what was read before the fault
    return visitor.takeNotes();
}

}
