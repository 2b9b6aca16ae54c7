#include "documents/OdsReader.h"

#include "base/Text.h"
#include "documents/OdtReader.h"
#include "documents/SpreadsheetCells.h"
#include "text/PlainText.h"
#include "wrap/libxml2/XmlWalker.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace nearkit {

namespace {

constexpr int64_t kMaxRepeat = 1 << 20;

int64_t repeatCount(const xml::Element& element, const char* attribute)
{
    return std::clamp<int64_t>(parseDecimal(element.attribute(attribute), Sign::PlusOnly).value_or(1), 1, kMaxRepeat);
}

class OdsVisitor : public xml::Visitor {
public:
    explicit OdsVisitor(size_t maxSheetBytes) : m_maxSheetBytes(maxSheetBytes) { }

    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.name();
        if (name == "style:style") {
            m_styleName = element.attribute("style:name");
        } else if (name == "style:table-properties") {
            if (element.attribute("table:display") == "false")
                m_hiddenStyles.insert(m_styleName);
        } else if (name == "table:table") {
            finishSheet();
            m_out += sheetNameLine(element.attribute("table:name"), m_hiddenStyles.contains(std::string(element.attribute("table:style-name"))));
            m_sheet.emplace(m_maxSheetBytes);
            m_row = 0;
        } else if (m_sheet && m_sheet->full()) {
            return false;
        } else if (name == "table:table-row") {
            m_rowRepeat = repeatCount(element, "table:number-rows-repeated");
            m_rowCells.clear();
            m_column = 0;
        } else if (name == "table:table-cell" || name == "table:covered-table-cell") {
            m_cellRepeat = repeatCount(element, "table:number-columns-repeated");
            m_cellText = PlainText();
            m_cellWalk.emplace(m_cellText);
            m_cellValue = cellValue(element);
        } else if (name == "table:shapes" || name == "table:named-expressions") {
            return false;
        } else if (m_cellWalk) {
            return m_cellWalk->enter(element);
        }
        return true;
    }

    void leave(const xml::Element& element) override
    {
        std::string_view name = element.name();
        if (name == "table:table-cell" || name == "table:covered-table-cell") {
            m_cellWalk.reset();
            std::string text = m_cellValue ? std::move(*m_cellValue) : m_cellText.take();
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            int64_t columns = std::min<int64_t>(m_cellRepeat, kMaxColumns - std::min<int64_t>(m_column, kMaxColumns));
            if (!text.empty()) {
                for (int64_t i = 0; i < columns; ++i)
                    m_rowCells.push_back({ static_cast<uint32_t>(m_column + i), text });
            }
            m_column += m_cellRepeat;
        } else if (m_cellWalk) {
            m_cellWalk->leave(element);
        } else if (name == "table:table-row") {
            finishRow();
        } else if (name == "table:table") {
            finishSheet();
        }
    }

    void text(std::string_view text) override
    {
        if (m_cellWalk)
            m_cellWalk->text(text);
    }

    std::string take()
    {
        finishSheet();
        return std::move(m_out);
    }

private:
    static constexpr int64_t kMaxColumns = 16384;
    static constexpr int64_t kMaxRows = 1048576;

    // Typed cells carry their value in attributes, as stored; only strings come from the text.
    static std::optional<std::string> cellValue(const xml::Element& cell)
    {
        std::string_view type = cell.attribute("office:value-type");
        if (type == "float" || type == "percentage" || type == "currency")
            return validUtf8Text(cell.attribute("office:value"));
        if (type == "date")
            return validUtf8Text(cell.attribute("office:date-value"));
        if (type == "time")
            return validUtf8Text(cell.attribute("office:time-value"));
        if (type == "boolean") {
            std::string_view value = cell.attribute("office:boolean-value");
            return value == "true" ? "TRUE" : value == "false" ? "FALSE" : validUtf8Text(value);
        }
        return std::nullopt;
    }

    void finishRow()
    {
        if (!m_sheet)
            return;
        // Repeated rows hold the same cells; empty ones only move the row number on.
        int64_t rows = m_rowCells.empty() ? m_rowRepeat : std::min<int64_t>(m_rowRepeat, kMaxRows - std::min(m_row, kMaxRows));
        for (int64_t i = 0; i < rows && !m_rowCells.empty() && !m_sheet->full(); ++i) {
            for (const auto& [column, text] : m_rowCells)
                m_sheet->cell({ static_cast<uint32_t>(m_row + i), column }, text);
        }
        m_row += m_rowRepeat;
    }

    void finishSheet()
    {
        if (m_sheet) {
            m_out += m_sheet->take();
            m_sheet.reset();
        }
    }

    size_t m_maxSheetBytes;
    std::string m_out;
    std::set<std::string, std::less<>> m_hiddenStyles;
    std::string m_styleName;   // a copy: an attribute lives only as long as the element's call
    std::optional<SheetText> m_sheet;
    int64_t m_row = 0;
    int64_t m_rowRepeat = 1;
    int64_t m_column = 0;
    int64_t m_cellRepeat = 1;
    std::vector<std::pair<uint32_t, std::string>> m_rowCells;
    PlainText m_cellText;
    std::optional<OdfText> m_cellWalk;   // while in a cell: its text, read as every OpenDocument text is
    std::optional<std::string> m_cellValue;
};

}

Result<std::string> odsText(std::string contentXml, size_t maxSheetBytes)
{
    OdsVisitor visitor(maxSheetBytes);
    TRY(xml::walkXml(contentXml, "office:document-content", visitor));
    return visitor.take();
}

}
