#include "documents/OdsNumberStyles.h"

#include "base/Text.h"
#include "documents/NumberFormat.h"

#include <algorithm>
#include <charconv>

namespace nearkit {

namespace {

constexpr int kMaxDigits = 30;
constexpr int kMaxParents = 8;   // a cell style's chain of parents; a loop ends there

int count(const xml::Element& element, const char* attribute, int fallback)
{
    auto value = parseDecimal(element.attribute(attribute), Sign::PlusOnly);
    return value ? static_cast<int>(std::min<int64_t>(*value, kMaxDigits + 1)) : fallback;
}

bool has(const xml::Element& element, const char* attribute)
{
    return !element.attribute(attribute).empty();
}

std::string withoutSpaces(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c != ' ')
            out += c;
    }
    return out;
}

// The sections a style's maps make, in Excel's order (positive; negative; zero), as
// placeholders: 'P' and 'N' for the first and second mapped style, 'O' for the style's own
// body. Only the maps office suites write for negative numbers and zero are read.
std::optional<std::string_view> sectionsOfMaps(const std::vector<std::string>& conditions)
{
    struct Layout {
        std::vector<std::string_view> conditions;
        std::string_view sections;
    };
    static const Layout kLayouts[] = {
        { { "value()>=0" }, "P;O" },
        { { "value()>0" }, "P;O;O" },
        { { "value()<0" }, "O;P" },
        { { "value()>0", "value()<0" }, "P;N;O" },
    };
    for (const Layout& layout : kLayouts) {
        if (std::equal(layout.conditions.begin(), layout.conditions.end(), conditions.begin(), conditions.end()))
            return layout.sections;
    }
    return std::nullopt;
}

}

bool OdsNumberStyles::enter(const xml::Element& element)
{
    std::string_view name = element.name();
    if (name == "style:style") {
        if (element.attribute("style:family") == "table-cell")
            m_cellStyles[std::string(element.attribute("style:name"))]
                = { std::string(element.attribute("style:data-style-name")), std::string(element.attribute("style:parent-style-name")) };
        return true;
    }
    if (name.starts_with("number:") && name.ends_with("-style")) {
        m_current = &(m_numberStyles[std::string(element.attribute("style:name"))] = NumberStyle {});
        m_percentage = name == "number:percentage-style";
        m_elapsed = name == "number:time-style" && element.attribute("number:truncate-on-overflow") == "false";
        m_timeUnitSeen = false;
        // Date cells carry ISO dates already; booleans show TRUE and FALSE.
        m_current->readable = name != "number:date-style" && name != "number:boolean-style";
        return true;
    }
    if (!m_current)
        return true;
    std::string& code = m_current->code;
    if (name == "number:number") {
        addNumber(element);
    } else if (name == "number:scientific-number") {
        int decimals = count(element, "number:decimal-places", 0);
        code += std::string(static_cast<size_t>(std::max(count(element, "number:min-integer-digits", 1), 1)), '0')
            + (decimals > 0 ? "." + std::string(static_cast<size_t>(decimals), '0') : "") + "E+"
            + std::string(static_cast<size_t>(std::max(count(element, "number:min-exponent-digits", 2), 1)), '0');
    } else if (name == "number:fraction") {
        if (has(element, "number:min-integer-digits")) {
            int digits = count(element, "number:min-integer-digits", 0);
            code += (digits > 0 ? std::string(static_cast<size_t>(digits), '0') : "#") + " ";
        }
        code += std::string(static_cast<size_t>(std::max(count(element, "number:min-numerator-digits", 1), 1)), '?') + "/";
        std::string_view fixed = element.attribute("number:denominator-value");
        if (!fixed.empty() && fixed.find_first_not_of("0123456789") == std::string_view::npos && fixed[0] != '0')
            code += fixed;
        else
            code += std::string(static_cast<size_t>(std::max(count(element, "number:min-denominator-digits", 1), 1)), '?');
    } else if (name == "number:hours" || name == "number:minutes" || name == "number:seconds") {
        bool longForm = element.attribute("number:style") == "long";
        std::string unit(longForm ? 2 : 1, name == "number:hours" ? 'h' : name == "number:minutes" ? 'm' : 's');
        // A duration's first unit counts all the time; the others wrap.
        code += m_elapsed && !m_timeUnitSeen ? "[" + unit + "]" : unit;
        m_timeUnitSeen = true;
        int decimals = name == "number:seconds" ? count(element, "number:decimal-places", 0) : 0;
        if (decimals > 0)
            code += "." + std::string(static_cast<size_t>(decimals), '0');
    } else if (name == "number:am-pm") {
        code += "AM/PM";
    } else if (name == "number:text" || name == "number:currency-symbol") {
        m_text.emplace();
    } else if (name == "number:text-content") {
        code += "@";
    } else if (name == "style:map") {
        m_current->maps.emplace_back(withoutSpaces(element.attribute("style:condition")), element.attribute("style:apply-style-name"));
    } else if (name != "style:text-properties") {
        m_current->readable = false;   // embedded text, calendars, fill characters…
    }
    return true;
}

void OdsNumberStyles::addNumber(const xml::Element& element)
{
    std::string& code = m_current->code;
    if (!has(element, "number:decimal-places")) {
        code += "General";   // the office suite's standard format: as many decimals as the number has
        return;
    }
    int decimals = count(element, "number:decimal-places", 0);
    int least = has(element, "number:min-decimal-places") ? count(element, "number:min-decimal-places", decimals)
                                                          : count(element, "loext:min-decimal-places", decimals);
    least = std::clamp(least, 0, decimals);
    int integers = count(element, "number:min-integer-digits", 1);
    std::string integer = integers > 0 ? std::string(static_cast<size_t>(integers), '0') : "#";
    if (element.attribute("number:grouping") == "true")
        integer.insert(0, "#,");
    code += integer;
    if (decimals > 0)
        code += "." + std::string(static_cast<size_t>(least), '0') + std::string(static_cast<size_t>(decimals - least), '#');
    // A display factor of a thousand, a million… is Excel's scaling comma.
    std::string_view factor = element.attribute("number:display-factor");
    if (factor.empty() || factor == "1")
        return;
    if (factor.size() < 4 || factor[0] != '1' || factor.find_first_not_of('0', 1) != std::string_view::npos || (factor.size() - 1) % 3 != 0) {
        m_current->readable = false;
        return;
    }
    code += std::string((factor.size() - 1) / 3, ',');
}

void OdsNumberStyles::leave(const xml::Element& element)
{
    std::string_view name = element.name();
    if (name.starts_with("number:") && name.ends_with("-style")) {
        m_current = nullptr;
    } else if (m_current && m_text && (name == "number:text" || name == "number:currency-symbol")) {
        // A percentage style writes its percent sign as text; Excel's percent sign also scales.
        std::string_view text = *m_text;
        for (size_t percent = m_percentage ? text.find('%') : text.npos; percent != text.npos; percent = text.find('%')) {
            m_current->code += NumberFormat::quotedText(text.substr(0, percent)) + "%";
            text.remove_prefix(percent + 1);
        }
        m_current->code += NumberFormat::quotedText(text);
        m_text.reset();
    }
}

void OdsNumberStyles::text(std::string_view text)
{
    if (m_text)
        m_text->append(text);
}

std::optional<std::string> OdsNumberStyles::resolved(std::string_view name) const
{
    auto found = m_numberStyles.find(name);
    if (found == m_numberStyles.end() || !found->second.readable)
        return std::nullopt;
    const NumberStyle& style = found->second;
    if (style.maps.empty())
        return style.code;
    std::vector<std::string> conditions;
    for (const auto& [condition, target] : style.maps)
        conditions.push_back(condition);
    auto sections = sectionsOfMaps(conditions);
    if (!sections)
        return std::nullopt;
    std::string code;
    for (char part : *sections) {
        if (part == ';') {
            code += ';';
            continue;
        }
        if (part == 'O') {
            code += style.code;
            continue;
        }
        auto mapped = m_numberStyles.find(style.maps[part == 'P' ? 0 : 1].second);
        if (mapped == m_numberStyles.end() || !mapped->second.readable || !mapped->second.maps.empty())
            return std::nullopt;
        code += mapped->second.code;
    }
    return code;
}

std::string OdsNumberStyles::codeOf(std::string_view cellStyle) const
{
    // A cell without a style of its own has the document's default cell style.
    std::string_view name = cellStyle.empty() ? std::string_view("Default") : cellStyle;
    for (int level = 0; level < kMaxParents; ++level) {
        auto style = m_cellStyles.find(name);
        if (style == m_cellStyles.end())
            return {};
        if (!style->second.dataStyle.empty())
            return resolved(style->second.dataStyle).value_or(std::string());
        name = style->second.parent;
    }
    return {};
}

std::optional<double> durationDays(std::string_view duration)
{
    bool negative = duration.starts_with('-');
    if (negative)
        duration.remove_prefix(1);
    if (!duration.starts_with('P'))
        return std::nullopt;
    duration.remove_prefix(1);
    double seconds = 0;
    bool inTime = false;
    bool any = false;
    while (!duration.empty()) {
        if (duration.front() == 'T' && !inTime) {
            inTime = true;
            duration.remove_prefix(1);
            continue;
        }
        double amount = 0;
        auto parsed = std::from_chars(duration.data(), duration.data() + duration.size(), amount, std::chars_format::fixed);
        if (parsed.ec != std::errc() || parsed.ptr == duration.data() + duration.size() || amount < 0)
            return std::nullopt;
        char unit = *parsed.ptr;
        duration.remove_prefix(static_cast<size_t>(parsed.ptr - duration.data()) + 1);
        if (!inTime && unit == 'D')
            seconds += amount * 86400;
        else if (inTime && unit == 'H')
            seconds += amount * 3600;
        else if (inTime && unit == 'M')
            seconds += amount * 60;
        else if (inTime && unit == 'S')
            seconds += amount;
        else
            return std::nullopt;   // years and months have no fixed length
        any = true;
    }
    if (!any)
        return std::nullopt;
    return (negative ? -seconds : seconds) / 86400;
}

}
