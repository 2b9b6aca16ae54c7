#include "documents/DocxReader.h"

#include "base/Text.h"
#include "text/PlainText.h"
#include "wrap/libxml2/XmlWalker.h"

#include <algorithm>
#include <string_view>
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

class DocxVisitor : public xml::Visitor {
public:
    explicit DocxVisitor(const ChunkText& chunkText) : m_chunkText(chunkText) { }

    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.name();
        if (isSkipped(name))
            return false;
        if (name == "w:altChunk") {
            chunk(element.attribute("r:id"));
            return false;
        }
        if (name == "w:t")
            ++m_textDepth;
        else if (name == "w:tab" || name == "w:ptab")
            m_text.tab();
        else if (name == "w:br" || name == "w:cr")
            m_text.lineBreak();
        else if (name == "w:noBreakHyphen")
            m_text.append(U'\u2011');
        else if (name == "w:tc") {
            m_text.cellStart();
            m_cells.push_back({});
        } else if (name == "w:tbl")
            m_text.tableStart();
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
        else if (name == "w:p")
            m_text.paragraphEnd();
        else if (name == "w:tc" && !m_cells.empty()) {
            m_text.cellEnd(m_cells.back().place);
            m_cells.pop_back();
        } else if (name == "w:tbl")
            m_text.tableEnd();
        else if (name == "w:tr")
            m_text.rowEnd();
    }

    void text(std::string_view text) override
    {
        // A cell that continues a vertical merge stands for the cell above: the text is there.
        if (m_textDepth > 0 && (m_cells.empty() || !m_cells.back().continued))
            m_text.append(text);
    }

    std::string take() { return m_text.take(); }

private:
    // An imported part's lines are paragraphs of their own, so that in a table cell they stay in the cell.
    void chunk(std::string_view id)
    {
        std::optional<std::string> text = m_chunkText ? m_chunkText(id) : std::nullopt;
        if (!text)
            return;
        std::string_view rest = *text;
        while (!rest.empty()) {
            size_t end = std::min(rest.find('\n'), rest.size());
            m_text.append(rest.substr(0, end));
            m_text.paragraphEnd();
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
    std::vector<Cell> m_cells;   // open cells: tables nest in cells
    PlainText m_text;
    int m_textDepth = 0;
};

}

Result<std::string> docxBodyText(std::string documentXml, const ChunkText& chunkText)
{
    DocxVisitor visitor(chunkText);
    TRY(xml::walkXml(documentXml, "w:body", visitor));
    return visitor.take();
}

}
