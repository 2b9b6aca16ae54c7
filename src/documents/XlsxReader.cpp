#include "documents/XlsxReader.h"

#include "base/Text.h"
#include "documents/NumberFormat.h"
#include "documents/PackageParts.h"
#include "documents/SpreadsheetCells.h"
#include "wrap/libxml2/XmlWalker.h"
#include "wrap/zip/ZipArchive.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace nearkit {

namespace {

struct SheetEntry {
    std::string name;
    std::string relationship;
    bool hidden;
};

class WorkbookVisitor : public xml::ElementVisitor {
public:
    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.localName();
        if (name == "sheet") {
            std::string_view state = element.attribute("state");
            sheets.push_back(
                { std::string(element.attribute("name")), std::string(element.attribute("r:id")), state == "hidden" || state == "veryHidden" });
        } else if (name == "workbookPr") {
            std::string_view date1904 = element.attribute("date1904");
            from1904 = date1904 == "1" || date1904 == "true";
        }
        return name != "definedNames" && name != "extLst";
    }

    std::vector<SheetEntry> sheets;
    bool from1904 = false;
};

// Shared strings: each <si> is one string, its runs' text joined; phonetic guides are left out.
class SharedStringsVisitor : public xml::Visitor {
public:
    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.localName();
        if (name == "rPh" || name == "phoneticPr")
            return false;
        if (name == "si")
            strings.emplace_back();
        else if (name == "t")
            ++m_textDepth;
        return true;
    }
    void leave(const xml::Element& element) override
    {
        if (element.localName() == "t")
            --m_textDepth;
    }
    void text(std::string_view text) override
    {
        if (m_textDepth > 0 && !strings.empty())
            strings.back().append(text);
    }

    std::vector<std::string> strings;

private:
    int m_textDepth = 0;
};

class StylesVisitor : public xml::ElementVisitor {
public:
    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.localName();
        if (name == "numFmt") {
            auto id = parseDecimal(element.attribute("numFmtId"), Sign::PlusOnly);
            if (id)
                m_codes[*id] = std::string(element.attribute("formatCode"));
        } else if (name == "cellXfs") {
            m_inCellFormats = true;
        } else if (name == "cellStyleXfs" || name == "dxfs") {
            return false;
        } else if (name == "xf" && m_inCellFormats) {
            m_formatIds.push_back(parseDecimal(element.attribute("numFmtId"), Sign::PlusOnly).value_or(0));
        }
        return true;
    }
    void leave(const xml::Element& element) override
    {
        if (element.localName() == "cellXfs")
            m_inCellFormats = false;
    }

    // The file's own codes first: Excel writes those of the built-in ids that follow a locale.
    std::vector<std::string> formatCodes() const
    {
        // The East Asian date ids have codes of their locale; any date code shows as ISO 8601.
        constexpr std::string_view kSomeDate = "yyyy-mm-dd";
        std::vector<std::string> codes;
        for (int64_t id : m_formatIds) {
            auto code = m_codes.find(id);
            auto builtin = id <= INT32_MAX ? NumberFormat::builtinCode(static_cast<int>(id)) : std::nullopt;
            if (code != m_codes.end())
                codes.push_back(code->second);
            else if (builtin)
                codes.emplace_back(*builtin);
            else
                codes.emplace_back(id <= INT32_MAX && isDateFormat(static_cast<int>(id)) ? kSomeDate : std::string_view());
        }
        return codes;
    }

private:
    std::map<int64_t, std::string> m_codes;
    std::vector<int64_t> m_formatIds;
    bool m_inCellFormats = false;
};

class MergeCellsVisitor : public xml::ElementVisitor {
public:
    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.localName();
        if (name == "mergeCell") {
            if (auto range = parseCellRange(element.attribute("ref")))
                ranges.push_back(*range);
            return false;
        }
        return name != "sheetData" && name != "extLst";
    }

    bool full() const { return false; }

    std::vector<CellRange> ranges;
};

class WorksheetVisitor : public xml::Visitor {
public:
    WorksheetVisitor(const WorkbookCells& cells, std::vector<CellRange> merged, size_t maxBytes)
        : m_cells(cells)
        , m_merged(std::move(merged))
        , m_text(maxBytes)
    {
    }

    bool enter(const xml::Element& element) override
    {
        if (m_text.full())
            return false;
        std::string_view name = element.localName();
        if (name == "row") {
            auto row = parseDecimal(element.attribute("r"), Sign::PlusOnly);
            m_row = row && *row >= 1 ? static_cast<uint32_t>(std::min<int64_t>(*row - 1, UINT32_MAX)) : m_row + (m_anyRow ? 1 : 0);
            m_anyRow = true;
            m_column = 0;
        } else if (name == "c") {
            m_type = element.attribute("t");
            m_style = parseDecimal(element.attribute("s"), Sign::PlusOnly).value_or(0);
            auto at = parseCellReference(element.attribute("r"));
            m_at = at ? *at : CellReference { m_row, m_column };
            m_value.clear();
            m_inline.clear();
        } else if (name == "v") {
            m_capture = &m_value;
        } else if (name == "t") {
            m_capture = &m_inline;
        } else if (name == "rPh" || name == "f" || name == "extLst") {
            return false;
        }
        return true;
    }

    void leave(const xml::Element& element) override
    {
        std::string_view name = element.localName();
        if (name == "v" || name == "t")
            m_capture = nullptr;
        else if (name == "c")
            finishCell();
    }

    void text(std::string_view text) override
    {
        if (m_capture)
            m_capture->append(text);
    }

    bool full() const { return m_text.full(); }
    std::string take() { return m_text.take(); }

private:
    void finishCell()
    {
        // A covered cell often still stores what it held before the merge, which the sheet no
        // longer shows.
        auto place = m_merged.at(m_at);
        if (!place.covered)
            m_text.cell(m_at, display(), place.columns);
        m_row = m_at.row;
        m_column = m_at.column + 1;
    }

    std::string display() const
    {
        if (m_type == "s") {
            auto index = parseDecimal(m_value, Sign::PlusOnly);
            if (!index || static_cast<uint64_t>(*index) >= m_cells.sharedStrings.size())
                return {};
            return m_cells.sharedStrings[static_cast<size_t>(*index)];
        }
        if (m_type == "inlineStr")
            return m_inline;
        if (m_type == "b")
            return m_value == "1" ? "TRUE" : m_value == "0" ? "FALSE" : m_value;
        if (m_type.empty() || m_type == "n") {
            bool known = m_style >= 0 && static_cast<uint64_t>(m_style) < m_cells.formatCodes.size();
            return shownNumber(m_value, known ? std::string_view(m_cells.formatCodes[static_cast<size_t>(m_style)]) : "General", m_cells.from1904);
        }
        return m_value;   // formula strings ("str"), errors ("e"), ISO dates ("d")
    }

    const WorkbookCells& m_cells;
    MergedCells m_merged;
    SheetText m_text;
    uint32_t m_row = 0;
    uint32_t m_column = 0;
    bool m_anyRow = false;
    std::string m_type;   // a copy: an attribute lives only as long as the element's call
    int64_t m_style = 0;
    CellReference m_at {};
    std::string m_value;
    std::string m_inline;
    std::string* m_capture = nullptr;
};

struct ElementContent {
    size_t start;
    size_t length;
    std::string prefix;   // "" or "x:", as the part writes its elements
};

// Where the content of the first element of this local name lies, from `from` on, whatever
// prefix the part gives it. Nothing when the part has no such element as UTF-8 markup.
std::optional<ElementContent> elementContent(std::string_view xml, std::string_view name, size_t from = 0)
{
    for (size_t at = xml.find(name, from); at != std::string_view::npos; at = xml.find(name, at + 1)) {
        size_t open = xml.rfind('<', at);
        if (open == std::string_view::npos)
            return std::nullopt;
        std::string_view prefix = xml.substr(open + 1, at - open - 1);
        if (!prefix.empty() && (prefix.back() != ':' || prefix.find_first_of(" \t\r\n/<>\"'") != std::string_view::npos))
            continue;
        size_t nameEnd = at + name.size();
        if (nameEnd < xml.size() && std::string_view(" \t\r\n/>").find(xml[nameEnd]) == std::string_view::npos)
            continue;   // a longer name that begins with this one
        size_t close = xml.find('>', at);
        if (close == std::string_view::npos)
            return std::nullopt;
        if (xml[close - 1] == '/')
            return ElementContent { close + 1, 0, std::string(prefix) };
        std::string endTag = "</" + std::string(prefix) + std::string(name) + ">";
        size_t end = xml.find(endTag, close);
        if (end == std::string_view::npos)
            return std::nullopt;
        return ElementContent { close + 1, end - close - 1, std::string(prefix) };
    }
    return std::nullopt;
}

// The start tag of an XML part's root element as written, and its end tag; a bare pair when
// the root cannot be found as plain markup.
std::pair<std::string, std::string> rootTagsOf(std::string_view xml)
{
    size_t open = xml.find('<');
    while (open != std::string_view::npos && open + 1 < xml.size() && (xml[open + 1] == '?' || xml[open + 1] == '!'))
        open = xml.find('<', open + 1);
    size_t close = open == std::string_view::npos ? open : xml.find('>', open);
    if (close == std::string_view::npos || xml[close - 1] == '/')
        return { "<root>", "</root>" };
    std::string_view start = xml.substr(open, close - open + 1);
    size_t nameEnd = start.find_first_of(" \t\r\n>", 1);
    return { std::string(start), "</" + std::string(start.substr(1, nameEnd - 1)) + ">" };
}

// Where a slice ends: after an end tag (which, markup being escaped in text, only ends an
// element), or before a start tag (a '<' stands in no attribute value).
enum class Cut { AfterBoundary, BeforeBoundary };

// A parsed part takes several times its size in memory: a run of elements is parsed a slice at a
// time, each slice ending at a `boundary`, so that memory follows the slice and reading stops
// once the visitor is full. Each slice sits in a copy of the part's root tags, which declare the
// namespaces whose prefixes the elements may use.
template<typename V>
Status<> walkInSlices(
    std::string_view elements, std::string_view boundary, Cut cut, const std::pair<std::string, std::string>& rootTags, size_t sliceBytes, V& visitor)
{
    std::string slice;
    while (!elements.empty() && !visitor.full()) {
        size_t end = elements.size();
        if (elements.size() > sliceBytes) {
            // From the second byte on at least, so that a slice cut before its boundary is never empty.
            size_t boundaryAt = elements.find(boundary, std::max<size_t>(sliceBytes, 1));
            if (boundaryAt != std::string_view::npos)
                end = boundaryAt + (cut == Cut::AfterBoundary ? boundary.size() : 0);
        }
        slice.assign(rootTags.first).append(elements.substr(0, end)).append(rootTags.second);
        TRY(xml::walkXml(slice, "", visitor));
        elements.remove_prefix(end);
    }
    return Ok {};
}

template<typename V>
Result<V> walkedPart(const zip::ZipArchive& package, std::string_view part, V visitor)
{
    std::string xml = TRY(readPart(package, part));
    TRY(xml::walkXml(xml, "", visitor));
    return visitor;
}

}

Result<std::string> xlsxSheetText(std::string sheetXml, const WorkbookCells& cells, size_t maxBytes, size_t sliceBytes)
{
    auto rows = elementContent(sheetXml, "sheetData");
    if (!rows) {   // no sheetData found as UTF-8 markup: the whole part in one walk for each
        MergeCellsVisitor merged;
        TRY(xml::walkXml(sheetXml, "", merged));
        WorksheetVisitor visitor(cells, std::move(merged.ranges), maxBytes);
        TRY(xml::walkXml(sheetXml, "", visitor));
        return visitor.take();
    }
    // Merged ranges follow the rows in the part, but decide how the rows are written: they are
    // read first, from their own element, without parsing the rows twice.
    auto rootTags = rootTagsOf(sheetXml);
    MergeCellsVisitor merged;
    if (auto mergeCells = elementContent(sheetXml, "mergeCells", rows->start + rows->length)) {
        TRY(walkInSlices(std::string_view(sheetXml).substr(mergeCells->start, mergeCells->length), "<" + mergeCells->prefix + "mergeCell",
            Cut::BeforeBoundary, rootTags, sliceBytes, merged));
    }
    WorksheetVisitor visitor(cells, std::move(merged.ranges), maxBytes);
    TRY(walkInSlices(std::string_view(sheetXml).substr(rows->start, rows->length), "</" + rows->prefix + "row>", Cut::AfterBoundary, rootTags,
        sliceBytes, visitor));
    return visitor.take();
}

Result<std::string> xlsxText(const zip::ZipArchive& package, size_t maxSheetBytes)
{
    constexpr std::string_view kWorkbook = "xl/workbook.xml";
    auto workbook = TRY(walkedPart(package, kWorkbook, WorkbookVisitor()));
    auto relationships = TRY(partRelationships(package, kWorkbook));
    WorkbookCells cells;
    cells.from1904 = workbook.from1904;
    for (const auto& relationship : relationships) {
        if (relationship.type == "sharedStrings")
            cells.sharedStrings = TRY(walkedPart(package, relationship.part, SharedStringsVisitor())).strings;
        else if (relationship.type == "styles")
            cells.formatCodes = TRY(walkedPart(package, relationship.part, StylesVisitor())).formatCodes();
    }
    std::string out;
    for (const auto& sheet : workbook.sheets) {
        auto target = std::find_if(
            relationships.begin(), relationships.end(), [&](const Relationship& relationship) { return relationship.id == sheet.relationship; });
        // Chart sheets and dialog sheets hold no cells; their name still says they exist.
        out += sheetNameLine(sheet.name, sheet.hidden);
        if (target == relationships.end() || target->type != "worksheet")
            continue;
        out += TRY(xlsxSheetText(TRY(readPart(package, target->part)), cells, maxSheetBytes));
    }
    return out;
}

}
