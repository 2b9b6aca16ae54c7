#include "documents/OdsReader.h"

#include "base/Text.h"
#include "documents/NumberFormat.h"
#include "documents/OdsNumberStyles.h"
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

// A time cell as shown: a duration by its style, a time of day as ISO 8601 (as .xlsx times are);
// the stored duration where neither applies.
std::string shownTime(std::string_view stored, std::string_view formatCode)
{
    auto days = durationDays(stored);
    if (!days)
        return std::string(stored);
    if (NumberFormat::isElapsedTime(formatCode))
        return NumberFormat::formatted(*days, formatCode).value_or(std::string(stored));
    if (*days >= 0 && *days < 1)
        return NumberFormat::formatted(*days, "[hh]:mm:ss").value_or(std::string(stored));
    return std::string(stored);
}

class OdsVisitor : public xml::Visitor {
public:
    OdsVisitor(size_t maxSheetBytes, OdsNumberStyles& styles) : m_maxSheetBytes(maxSheetBytes), m_styles(styles) { }

    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.name();
        if (name == "office:body")
            m_inBody = true;
        if (!m_inBody) {
            if (name == "style:style") {
                m_styleName = element.attribute("style:name");
            } else if (name == "style:table-properties") {
                if (element.attribute("table:display") == "false")
                    m_hiddenStyles.insert(m_styleName);
            }
            return m_styles.enter(element);
        }
        if (name == "table:table") {
            finishSheet();
            m_out += sheetNameLine(element.attribute("table:name"), m_hiddenStyles.contains(std::string(element.attribute("table:style-name"))));
            m_sheet.emplace(m_maxSheetBytes);
            m_row = 0;
            m_columnStyles.clear();
        } else if (m_sheet && m_sheet->full()) {
            return false;
        } else if (name == "table:table-column") {
            int64_t start = m_columnStyles.empty() ? 0 : m_columnStyles.back().first;
            if (start < kMaxColumns)
                m_columnStyles.emplace_back(std::min(start + repeatCount(element, "table:number-columns-repeated"), kMaxColumns),
                    std::string(element.attribute("table:default-cell-style-name")));
        } else if (name == "table:table-row") {
            m_rowRepeat = repeatCount(element, "table:number-rows-repeated");
            m_rowStyle = element.attribute("table:default-cell-style-name");
            m_rowCells.clear();
            m_column = 0;
        } else if (name == "table:covered-table-cell") {
            // A position a merged cell covers shows empty, whatever text it kept from before the merge.
            m_column += repeatCount(element, "table:number-columns-repeated");
            return false;
        } else if (name == "table:table-cell") {
            m_cellRepeat = repeatCount(element, "table:number-columns-repeated");
            m_cellColumns = static_cast<uint32_t>(repeatCount(element, "table:number-columns-spanned"));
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
        if (!m_inBody)
            m_styles.leave(element);
        else if (name == "table:table-cell") {
            m_cellWalk.reset();
            std::string text = m_cellValue ? std::move(*m_cellValue) : m_cellText.take();
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            int64_t columns = std::min<int64_t>(m_cellRepeat, kMaxColumns - std::min<int64_t>(m_column, kMaxColumns));
            if (!text.empty()) {
                for (int64_t i = 0; i < columns; ++i)
                    m_rowCells.push_back({ static_cast<uint32_t>(m_column + i), text, m_cellColumns });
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
        if (!m_inBody)
            m_styles.text(text);
        else if (m_cellWalk)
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

    // A cell's style is its own, else its row's default, else its column's.
    std::string formatCodeOf(const xml::Element& cell) const
    {
        std::string_view style = cell.attribute("table:style-name");
        if (style.empty())
            style = m_rowStyle;
        if (style.empty()) {
            auto column = std::upper_bound(
                m_columnStyles.begin(), m_columnStyles.end(), m_column, [](int64_t at, const auto& range) { return at < range.first; });
            if (column != m_columnStyles.end())
                style = column->second;
        }
        return m_styles.codeOf(style);
    }

    // Typed cells carry their value in attributes, shown by their style's number format; only
    // strings come from the text.
    std::optional<std::string> cellValue(const xml::Element& cell) const
    {
        std::string_view type = cell.attribute("office:value-type");
        if (type == "float" || type == "percentage" || type == "currency")
            return validUtf8Text(shownNumber(cell.attribute("office:value"), formatCodeOf(cell), false));
        if (type == "date")
            return validUtf8Text(cell.attribute("office:date-value"));
        if (type == "time")
            return validUtf8Text(shownTime(cell.attribute("office:time-value"), formatCodeOf(cell)));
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
            for (const auto& cell : m_rowCells)
                m_sheet->cell({ static_cast<uint32_t>(m_row + i), cell.column }, cell.text, cell.columns);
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
    OdsNumberStyles& m_styles;
    bool m_inBody = false;
    std::vector<std::pair<int64_t, std::string>> m_columnStyles;   // the end of each run of columns, and their default cell style
    std::string m_rowStyle;
    std::string m_out;
    std::set<std::string, std::less<>> m_hiddenStyles;
    std::string m_styleName;   // a copy: an attribute lives only as long as the element's call
    std::optional<SheetText> m_sheet;
    int64_t m_row = 0;
    int64_t m_rowRepeat = 1;
    int64_t m_column = 0;
    int64_t m_cellRepeat = 1;
    uint32_t m_cellColumns = 1;   // that a merged cell spans; the covered cells that follow take their places
    struct RowCell {
        uint32_t column;
        std::string text;
        uint32_t columns;
    };
    std::vector<RowCell> m_rowCells;
    PlainText m_cellText;
    std::optional<OdfText> m_cellWalk;   // while in a cell: its text, read as every OpenDocument text is
    std::optional<std::string> m_cellValue;
};

}

Result<std::string> odsText(std::string contentXml, size_t maxSheetBytes, std::string stylesXml)
{
    OdsNumberStyles styles;
    // The common styles come first: content's automatic styles are built on them.
    if (!stylesXml.empty())
        TRY(xml::walkXml(stylesXml, "", styles));
    OdsVisitor visitor(maxSheetBytes, styles);
    TRY(xml::walkXml(contentXml, "office:document-content", visitor));
    return visitor.take();
}

}
