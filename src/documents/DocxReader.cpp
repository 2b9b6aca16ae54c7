#include "documents/DocxReader.h"

#include "text/PlainText.h"
#include "wrap/libxml2/XmlWalker.h"

#include <algorithm>
#include <string_view>

namespace nearkit {

namespace {

// Subtrees without body text: properties (which hold tab stops named like tabs), deleted and
// moved-away revisions, field instructions, and the legacy copy of drawings that Word writes
// after the modern one.
bool isSkipped(std::string_view name)
{
    static constexpr std::string_view kSkipped[] = {
        "w:pPr", "w:rPr", "w:tblPr", "w:tblGrid", "w:trPr", "w:tcPr", "w:sectPr", "w:del", "w:moveFrom",
        "w:instrText", "w:delText", "w:delInstrText", "mc:Fallback",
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
        else if (name == "w:tc")
            m_text.cellStart();
        return true;
    }

    void leave(const xml::Element& element) override
    {
        std::string_view name = element.name();
        if (name == "w:t")
            --m_textDepth;
        else if (name == "w:p")
            m_text.paragraphEnd();
        else if (name == "w:tc")
            m_text.cellEnd();
        else if (name == "w:tr")
            m_text.rowEnd();
    }

    void text(std::string_view text) override
    {
        if (m_textDepth > 0)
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

    const ChunkText& m_chunkText;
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
