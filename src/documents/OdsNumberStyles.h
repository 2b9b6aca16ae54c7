#pragma once

#include "wrap/libxml2/XmlWalker.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nearkit {

// The number styles of an OpenDocument spreadsheet and the cell styles that name them, gathered
// from the style sections of its parts (styles.xml, then content.xml's automatic styles). Each
// number style is kept as the Excel format code that shows the same, so that one interpreter
// (NumberFormat) serves every spreadsheet format: number, percentage, currency, fraction,
// scientific, time and text styles, with their decimal places, grouping, display factor,
// currency symbols, literal text, and the maps that give negative numbers and zero a style of
// their own. Dates, booleans and what this does not read have no code: the cell shows its value.
class OdsNumberStyles : public xml::Visitor {
public:
    // Elements of a style section; anything else is ignored.
    bool enter(const xml::Element& element) override;
    void leave(const xml::Element& element) override;
    void text(std::string_view text) override;

    // The format code of cells of the cell style `cellStyle` (by its own data style, or its
    // parent's); empty when there is none that this reads.
    std::string codeOf(std::string_view cellStyle) const;

private:
    struct NumberStyle {
        std::string code;
        bool readable = true;
        std::vector<std::pair<std::string, std::string>> maps;   // condition, style name
    };
    struct CellStyle {
        std::string dataStyle;
        std::string parent;
    };

    std::optional<std::string> resolved(std::string_view name) const;
    void addNumber(const xml::Element& element);

    std::map<std::string, NumberStyle, std::less<>> m_numberStyles;
    std::map<std::string, CellStyle, std::less<>> m_cellStyles;
    NumberStyle* m_current = nullptr;   // the number style being read
    bool m_percentage = false;
    bool m_elapsed = false;   // a time style whose hours run past a day
    bool m_timeUnitSeen = false;
    std::optional<std::string> m_text;   // inside number:text or number:currency-symbol
};

// An ISO 8601 duration as OpenDocument stores a time cell ("PT36H00M01.5S", "-P1DT2H") in
// days; nothing for one with years or months, or that is no duration.
std::optional<double> durationDays(std::string_view duration);

}
