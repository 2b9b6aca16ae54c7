#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nearkit::NumberFormat {

// Excel's number format codes, as .xlsx files store them and as the .xls and .ods readers
// translate theirs: pure functions over values, no file in sight.

// The code of a built-in format id whose code Excel fixes (General, 0.00, 0%, # ?/?, [h]:mm:ss,
// @…). Nothing for the ids whose code follows the reader's locale (currencies, East Asian
// dates) or that are not built in.
std::optional<std::string_view> builtinCode(int id);

// Whether the code's first section counts elapsed time ([h], [mm], [ss]): a duration, not a
// time of day.
bool isElapsedTime(std::string_view code);

// `value` as the code lays it out: its section for positive, negative, zero (a lone section
// puts a minus before negatives); digit placeholders 0 # ?, thousands separators and scaling
// commas, fixed decimals rounded half away from zero at Excel's 15 significant digits, percent,
// scientific notation, fractions (# ?/?, ?/8), elapsed times ([h]:mm:ss.00), General and @,
// quoted and escaped text, currency symbols ([$€-407]), colours ignored and padding as a
// space. Separators are Excel's own "," and ".", whatever the author's locale. Spaces at the
// ends of the result (padding that only aligns a column) are left out. Nothing when the code
// holds what this does not read (dates and clock times, conditions, locale digits, more than
// 30 decimals, four-section text parts aside), or `value` is not finite: callers show the
// stored value then.
std::optional<std::string> formatted(double value, std::string_view code);

// Text that shows as itself in a format code, whatever characters it holds.
std::string quotedText(std::string_view text);

}
