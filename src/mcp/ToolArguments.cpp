#include "mcp/ToolArguments.h"

#include "base/Text.h"

#include <cmath>

namespace nearkit::mcp {

Result<std::string> requiredString(const std::string& name, const Json& arguments)
{
    auto text = stringMember(arguments, name);
    if (!text || isBlank(*text, Blank::SpacesAndTabs))
        return fail(Error { "Missing \"" + name + "\"." });
    return *text;
}

std::optional<int64_t> integerArgument(const Json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned())
            return static_cast<int64_t>(std::min<uint64_t>(value->get<uint64_t>(), uint64_t(INT64_MAX)));
        return value->get<int64_t>();
    }
    if (value->is_number_float()) {
        double number = std::trunc(value->get<double>());
        if (std::isnan(number))
            return std::nullopt;
        // Out-of-range values saturate, as a 64-bit conversion of a huge number does.
        if (number >= 9223372036854775807.0)
            return INT64_MAX;
        if (number <= -9223372036854775808.0)
            return INT64_MIN;
        return static_cast<int64_t>(number);
    }
    if (value->is_string())
        return parseDecimal(trimmed(value->get_ref<const std::string&>(), Blank::SpacesAndTabs), Sign::PlusOrMinus);
    return std::nullopt;
}

std::optional<std::string> pagesArgument(const Json& arguments)
{
    const Json* pages = member(arguments, "pages");
    if (pages && pages->is_string())
        return pages->get<std::string>();
    if (auto number = integerArgument(pages))
        return std::to_string(*number);
    return std::nullopt;
}

}
