#include "documents/HwpxReader.h"

#include "base/Text.h"
#include "documents/HancomCharacters.h"
#include "documents/HwpReader.h"
#include "documents/OpfPackage.h"
#include "documents/PackageParts.h"
#include "text/PlainText.h"
#include "wrap/libxml2/XmlWalker.h"
#include "wrap/zip/ZipArchive.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace nearkit {

namespace {

constexpr std::string_view kContentList = "Contents/content.hpf";

// Page headers and footers and hidden comments are not body text; the rest are layout.
bool isSkipped(std::string_view localName)
{
    static constexpr std::string_view kSkipped[] = { "header", "footer", "hiddenComment", "secPr", "linesegarray", "parameters", "shapeComment" };
    return std::find(std::begin(kSkipped), std::end(kSkipped), localName) != std::end(kSkipped);
}

bool isDrawing(std::string_view localName)
{
    static constexpr std::string_view kDrawings[]
        = { "tbl", "pic", "rect", "ellipse", "line", "arc", "polygon", "curve", "container", "ole", "equation", "textart", "connectLine" };
    return std::find(std::begin(kDrawings), std::end(kDrawings), localName) != std::end(kDrawings);
}

bool isNote(std::string_view localName)
{
    return localName == "footNote" || localName == "endNote";
}

// Writes into `text`; a note's paragraphs go to a text of their own, which becomes the note where
// the note element stands.
class SectionVisitor : public xml::Visitor {
public:
    SectionVisitor(PlainText& text, HwpNoteCount& notes) : m_text(&text), m_noteCount(notes) { }

    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.localName();
        if (isSkipped(name))
            return false;
        if (isNote(name)) {
            int& count = name == "endNote" ? m_noteCount.endnotes : m_noteCount.footnotes;
            std::string_view number = element.attribute("number");
            m_notes.push_back(OpenNote { m_text, this->number(number) ? std::string(number) : std::to_string(count + 1) });
            ++count;
            m_text = m_notes.back().text.get();
            return true;
        }
        if (name == "p") {
            m_paragraphs.push_back({});
        } else if (name == "t") {
            ++m_textDepth;
        } else if (m_textDepth > 0 && name == "tab") {
            m_text->tab();
            markText();
        } else if (m_textDepth > 0 && name == "lineBreak") {
            m_text->lineBreak();
            markText();
        } else if (m_textDepth > 0 && name == "nbSpace") {
            m_text->append(U'\u00A0');
        } else if (m_textDepth > 0 && name == "fwSpace") {
            m_text->append(" ");
        } else if (m_textDepth > 0 && name == "hyphen") {
            m_text->append("-");
        } else if (name == "tbl") {
            m_text->tableStart();
        } else if (name == "tc") {
            m_text->cellStart();
            m_cells.push_back({});
        } else if (name == "cellAddr" && !m_cells.empty()) {
            m_cells.back().column = number(element.attribute("colAddr"));
            m_cells.back().row = number(element.attribute("rowAddr"));
        } else if (name == "cellSpan" && !m_cells.empty()) {
            m_cells.back().columns = number(element.attribute("colSpan")).value_or(1);
            m_cells.back().rows = number(element.attribute("rowSpan")).value_or(1);
        }
        if (isDrawing(name) && !m_paragraphs.empty())
            m_paragraphs.back().hasDrawing = true;
        return true;
    }

    void leave(const xml::Element& element) override
    {
        std::string_view name = element.localName();
        if (isNote(name) && !m_notes.empty()) {
            endNote();
        } else if (name == "t") {
            --m_textDepth;
        } else if (name == "p" && !m_paragraphs.empty()) {
            // A paragraph that only anchors a table or drawing adds no empty line of its own.
            Paragraph paragraph = m_paragraphs.back();
            m_paragraphs.pop_back();
            if (paragraph.hasText || !paragraph.hasDrawing)
                m_text->paragraphEnd();
        } else if (name == "tc" && !m_cells.empty()) {
            m_text->cellEnd(m_cells.back());
            m_cells.pop_back();
        } else if (name == "tbl") {
            m_text->tableEnd();
        } else if (name == "tr") {
            m_text->rowEnd();
        }
    }

    void text(std::string_view text) override
    {
        if (m_textDepth == 0 || text.empty())
            return;
        m_text->append(hancomText(text));
        markText();
    }

private:
    struct OpenNote {
        PlainText* outer;
        std::string mark;   // as the document numbers it, or footnotes and endnotes each counted, as the word processor shows them
        std::unique_ptr<PlainText> text = std::make_unique<PlainText>();
    };

    void endNote()
    {
        OpenNote note = std::move(m_notes.back());
        m_notes.pop_back();
        m_text = note.outer;
        m_text->note(note.mark, note.text->takeNoted());
        markText();
    }

    struct Paragraph {
        bool hasText = false;
        bool hasDrawing = false;
    };

    void markText()
    {
        if (!m_paragraphs.empty())
            m_paragraphs.back().hasText = true;
    }

    static std::optional<uint32_t> number(std::string_view text)
    {
        auto value = parseDecimal(text, Sign::PlusOnly);
        if (!value || *value > UINT16_MAX)   // the format's fields are 16 bits
            return std::nullopt;
        return static_cast<uint32_t>(*value);
    }

    PlainText* m_text;
    std::vector<OpenNote> m_notes;         // open notes, innermost last
    HwpNoteCount& m_noteCount;             // on through the sections
    std::vector<CellPlace> m_cells;        // open cells: tables nest in cells
    std::vector<Paragraph> m_paragraphs;   // open paragraphs: cells hold paragraphs of their own
    int m_textDepth = 0;
};

// Sections named in the list are relative to the package's root in the files the word processor
// writes, though the list's own folder is what its format's rules say: either is taken.
std::vector<std::string> sectionParts(const zip::ZipArchive& package, const std::vector<SpineItem>& spine)
{
    std::vector<std::string> parts;
    for (const auto& item : spine) {
        std::string_view href = item.href;
        if (!href.substr(href.rfind('/') + 1).starts_with("section"))
            continue;   // the spine may list other parts than sections
        std::string fromRoot = resolvePartPath("", href);
        std::string fromList = resolvePartPath(kContentList, href);
        if (package.contains(fromRoot))
            parts.push_back(fromRoot);
        else if (package.contains(fromList))
            parts.push_back(fromList);
    }
    return parts;
}

}

Status<> hwpxSectionText(std::string sectionXml, PlainText& text, HwpNoteCount& notes)
{
    SectionVisitor visitor(text, notes);
    return xml::walkXml(sectionXml, "", visitor);
}

Status<> hwpxSectionText(std::string sectionXml, std::string& out)
{
    PlainText text;
    HwpNoteCount notes;
    TRY(hwpxSectionText(std::move(sectionXml), text, notes));
    out += text.take();
    return Ok {};
}

Result<NotedText> hwpxText(const zip::ZipArchive& package)
{
    std::vector<std::string> parts;
    if (package.contains(kContentList)) {
        parts = sectionParts(package, TRY(opfSpine(TRY(readPart(package, kContentList)))));
    }
    // Without a usable list, the sections by their numbers.
    if (parts.empty()) {
        for (int i = 0;; ++i) {
            std::string name = "Contents/section" + std::to_string(i) + ".xml";
            if (!package.contains(name))
                break;
            parts.push_back(std::move(name));
        }
    }
    if (parts.empty())
        return fail(Error { "HWPX: no sections" });
    PlainText text;
    HwpNoteCount notes;
    for (const auto& part : parts)
        TRY(hwpxSectionText(TRY(readPart(package, part)), text, notes));
    return text.takeNoted();
}

}
