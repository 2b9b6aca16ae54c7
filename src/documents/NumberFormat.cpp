#include "documents/NumberFormat.h"

#include "documents/NumberFormatCode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

namespace nearkit::NumberFormat {

namespace {

constexpr int kMaxDecimals = 30;   // Excel's own limit
constexpr int kMaxSubsecondDigits = 3;
constexpr double kMaxWhole = 1e15;   // fractions and durations count in 64-bit integers

// What a section shows, and whether its number shows as zero (a lone section then shows no minus).
struct Shown {
    std::string text;
    bool zero = false;
};

struct Significant {
    std::string digits;
    int exponent = 0;
};

Significant significant(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);   // d.dddddddddddddde±XX
    std::string_view text(buffer);
    size_t e = text.find('e');
    Significant result;
    result.digits = std::string(1, text[0]) + std::string(text.substr(2, e - 2));
    result.exponent = std::atoi(buffer + e + 1);
    if (value == 0)
        result.exponent = 0;
    return result;
}

// The digits of a number rounded half away from zero to `decimals` places: the integer part
// without leading zeros (empty for zero) and exactly `decimals` decimal digits.
struct Fixed {
    std::string integer;
    std::string decimals;
};

Fixed fixed(Significant number, int decimals)
{
    std::string& digits = number.digits;
    int keep = number.exponent + decimals + 1;
    if (keep < 0) {
        digits.clear();
    } else if (static_cast<size_t>(keep) < digits.size()) {
        bool up = digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        if (up) {
            size_t at = digits.size();
            while (at > 0 && digits[at - 1] == '9')
                digits[--at] = '0';
            if (at > 0) {
                ++digits[at - 1];
            } else {
                digits.insert(digits.begin(), '1');
                ++number.exponent;
            }
        }
    }
    auto digitAt = [&](int place) { return place >= 0 && static_cast<size_t>(place) < digits.size() ? digits[static_cast<size_t>(place)] : '0'; };
    Fixed result;
    for (int place = 0; place <= number.exponent; ++place)
        result.integer += digitAt(place);
    result.integer.erase(0, std::min(result.integer.find_first_not_of('0'), result.integer.size()));
    for (int place = 1; place <= decimals; ++place)
        result.decimals += digitAt(number.exponent + place);
    return result;
}

// Excel's General: up to 15 significant digits, without trailing zeros; very large and very
// small numbers in scientific notation.
std::string general(double value)
{
    if (value == 0)
        return "0";
    Significant number = significant(value);
    if (number.exponent > -10 && number.exponent < 15) {
        Fixed shown = fixed(number, std::max(0, 14 - number.exponent));
        shown.decimals.erase(std::min(shown.decimals.find_last_not_of('0') + 1, shown.decimals.size()));
        return (shown.integer.empty() ? "0" : shown.integer) + (shown.decimals.empty() ? "" : "." + shown.decimals);
    }
    std::string mantissa = number.digits.substr(0, number.digits.find_last_not_of('0') + 1);
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", number.exponent < 0 ? '-' : '+', std::abs(number.exponent));
    return mantissa.substr(0, 1) + (mantissa.size() > 1 ? "." + mantissa.substr(1) : "") + exponent;
}

std::string padding(char placeholder)
{
    return placeholder == '0' ? "0" : placeholder == '?' ? " " : "";
}

// Digits spread over placeholders from the right, extra digits before the first; `grouped`
// puts a thousands separator between every three.
std::vector<std::string> rightAligned(const std::string& digits, const std::vector<char>& placeholders, bool grouped)
{
    std::vector<std::string> out(placeholders.size());
    if (placeholders.empty())
        return out;
    size_t count = placeholders.size();
    if (grouped) {
        std::string all = digits;
        std::string spaces;
        for (size_t k = digits.size(); k < count; ++k) {
            std::string pad = padding(placeholders[count - 1 - k]);
            (pad == " " ? spaces : all).insert(0, pad);
        }
        std::string withSeparators;
        for (size_t k = 0; k < all.size(); ++k) {
            if (k > 0 && (all.size() - k) % 3 == 0)
                withSeparators += ',';
            withSeparators += all[k];
        }
        out[0] = spaces + withSeparators;
        return out;
    }
    for (size_t k = 0; k < count; ++k) {
        size_t fromRight = count - 1 - k;
        out[k] = fromRight < digits.size() ? std::string(1, digits[digits.size() - 1 - fromRight]) : padding(placeholders[k]);
    }
    if (digits.size() > count)
        out[0] = digits.substr(0, digits.size() - count) + out[0];
    return out;
}

// Decimal digits over placeholders from the left; trailing zeros are dropped for # and blank for ?.
std::vector<std::string> leftAligned(const std::string& digits, const std::vector<char>& placeholders)
{
    std::vector<std::string> out;
    for (size_t k = 0; k < placeholders.size(); ++k)
        out.push_back(std::string(1, k < digits.size() ? digits[k] : '0'));
    for (size_t k = out.size(); k > 0 && out[k - 1] == "0" && placeholders[k - 1] != '0'; --k)
        out[k - 1] = padding(placeholders[k - 1]);
    return out;
}

std::vector<char> placeholdersOf(const Section& section, size_t begin, size_t end)
{
    std::vector<char> placeholders;
    for (size_t i = begin; i < end; ++i) {
        if (section[i].kind == Kind::Digit)
            placeholders.push_back(section[i].placeholder);
    }
    return placeholders;
}

// Writes the section with the texts given for its digit placeholders, in order.
std::string rendered(const Section& section, const std::vector<std::string>& digitTexts, const std::vector<bool>& silentCommas)
{
    std::string out;
    size_t digit = 0;
    for (size_t i = 0; i < section.size(); ++i) {
        const Token& token = section[i];
        switch (token.kind) {
        case Kind::Literal: out += token.text; break;
        case Kind::Digit:
            out += digit < digitTexts.size() ? digitTexts[digit] : "";
            ++digit;
            break;
        case Kind::Point: out += '.'; break;
        case Kind::Comma: out += silentCommas[i] ? "" : ","; break;
        case Kind::Percent: out += '%'; break;
        case Kind::Slash: out += '/'; break;
        case Kind::FixedDenominator: out += '/' + std::to_string(token.denominator); break;
        default: break;
        }
    }
    return out;
}

// Infinite once enough percent signs overflow it; callers refuse that.
double scaledByPercent(const Section& section, double value)
{
    for (const Token& token : section) {
        if (token.kind == Kind::Percent)
            value *= 100;
    }
    return value;
}

size_t indexOf(const Section& section, Kind kind, size_t from = 0)
{
    for (size_t i = from; i < section.size(); ++i) {
        if (section[i].kind == kind)
            return i;
    }
    return section.size();
}

// The nearest fraction to `value` (0 ≤ value < 1 or an improper one) whose denominator is at
// most `largest`, by continued fractions and the best semiconvergent.
std::pair<int64_t, int64_t> nearestFraction(double value, int64_t largest)
{
    int64_t whole = static_cast<int64_t>(std::floor(value));
    double rest = value - static_cast<double>(whole);
    int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double y = rest;
    for (int step = 0; step < 64; ++step) {
        double a = std::floor(y);
        if (a > static_cast<double>(largest))
            break;
        int64_t term = static_cast<int64_t>(a);
        int64_t q2 = term * q1 + q0;
        if (q2 > largest)
            break;
        int64_t p2 = term * p1 + p0;
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        if (y - a < 1e-12)
            break;
        y = 1 / (y - a);
    }
    if (q1 == 0)
        return { whole, 1 };
    int64_t k = (largest - q0) / q1;
    int64_t pk = p0 + k * p1, qk = q0 + k * q1;
    bool semi = qk > 0
        && std::abs(rest - static_cast<double>(pk) / static_cast<double>(qk)) < std::abs(rest - static_cast<double>(p1) / static_cast<double>(q1));
    int64_t p = semi ? pk : p1, q = semi ? qk : q1;
    return { whole * q + p, q };
}

std::optional<Shown> fraction(const Section& section, double value, size_t slash)
{
    size_t numeratorStart = slash;
    while (numeratorStart > 0 && section[numeratorStart - 1].kind == Kind::Digit)
        --numeratorStart;
    std::vector<char> integerPlaces = placeholdersOf(section, 0, numeratorStart);
    std::vector<char> numeratorPlaces = placeholdersOf(section, numeratorStart, slash);
    std::vector<char> denominatorPlaces = placeholdersOf(section, slash + 1, section.size());
    bool fixedDenominator = section[slash].kind == Kind::FixedDenominator;
    value = scaledByPercent(section, value);
    if (numeratorPlaces.empty() || (!fixedDenominator && (denominatorPlaces.empty() || denominatorPlaces.size() > kMaxDenominatorDigits))
        || value >= kMaxWhole)
        return std::nullopt;

    int64_t whole = integerPlaces.empty() ? 0 : static_cast<int64_t>(std::floor(value));
    double rest = value - static_cast<double>(whole);
    int64_t numerator, denominator;
    if (fixedDenominator) {
        denominator = section[slash].denominator;
        numerator = std::llround(rest * static_cast<double>(denominator));
    } else {
        int64_t largest = 1;
        for (size_t k = 0; k < denominatorPlaces.size(); ++k)
            largest *= 10;
        std::tie(numerator, denominator) = nearestFraction(rest, largest - 1);
    }
    if (!integerPlaces.empty() && numerator >= denominator) {
        whole += numerator / denominator;
        numerator %= denominator;
    }
    bool zero = whole == 0 && numerator == 0;
    std::vector<std::string> texts;
    std::string wholeDigits = whole == 0 ? (numerator == 0 ? "0" : "") : std::to_string(whole);
    for (auto& text : rightAligned(wholeDigits, integerPlaces, false))
        texts.push_back(std::move(text));
    if (!integerPlaces.empty() && numerator == 0) {
        // Only the whole number shows; what the fraction would take is blank.
        Section integerPart(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(numeratorStart));
        return Shown { rendered(integerPart, texts, std::vector<bool>(integerPart.size(), false)), zero };
    }
    for (auto& text : rightAligned(std::to_string(numerator), numeratorPlaces, false))
        texts.push_back(std::move(text));
    std::string denominatorDigits = fixedDenominator ? std::string() : std::to_string(denominator);
    for (size_t k = 0; k < denominatorPlaces.size(); ++k)
        texts.push_back(k < denominatorDigits.size() ? std::string(1, denominatorDigits[k]) : padding(denominatorPlaces[k] == '?' ? '?' : '#'));
    if (denominatorDigits.size() > denominatorPlaces.size() && !denominatorPlaces.empty())
        texts.back() += denominatorDigits.substr(denominatorPlaces.size());
    return Shown { rendered(section, texts, std::vector<bool>(section.size(), false)), zero };
}

std::optional<Shown> duration(const Section& section, double days)
{
    int subsecondDigits = 0;
    bool afterSeconds = false;
    bool elapsed = false;
    int largest = 3;   // 0 hours, 1 minutes, 2 seconds
    for (size_t i = 0; i < section.size(); ++i) {
        const Token& token = section[i];
        if (token.kind == Kind::Hours || token.kind == Kind::Minutes || token.kind == Kind::Seconds) {
            elapsed = elapsed || token.elapsed;
            largest = std::min(largest, token.kind == Kind::Hours ? 0 : token.kind == Kind::Minutes ? 1 : 2);
            afterSeconds = token.kind == Kind::Seconds;
        } else if (token.kind == Kind::Point && afterSeconds) {
            while (i + 1 < section.size() && section[i + 1].kind == Kind::Digit && section[i + 1].placeholder == '0') {
                ++subsecondDigits;
                ++i;
            }
            afterSeconds = false;
        } else if (token.kind != Kind::Literal) {
            return std::nullopt;
        }
    }
    // A time of day is a date's business; only counted time is read here.
    if (!elapsed || subsecondDigits > kMaxSubsecondDigits || days * 86400 >= kMaxWhole)
        return std::nullopt;
    int64_t scale = 1;
    for (int k = 0; k < subsecondDigits; ++k)
        scale *= 10;
    int64_t ticks = std::llround(days * 86400 * static_cast<double>(scale));
    int64_t seconds = ticks / scale;
    const std::array<int64_t, 3> units { 3600, 60, 1 };
    const std::array<int64_t, 3> wraps { 0, 60, 60 };   // below the largest unit shown, minutes and seconds wrap
    std::string out;
    for (size_t i = 0; i < section.size(); ++i) {
        const Token& token = section[i];
        if (token.kind == Kind::Literal) {
            out += token.text;
        } else if (token.kind == Kind::Point && subsecondDigits == 0) {
            out += '.';
        } else if (token.kind == Kind::Point) {
            std::string fraction = std::to_string(ticks % scale);
            out += '.' + std::string(static_cast<size_t>(subsecondDigits) - fraction.size(), '0') + fraction;
            i += static_cast<size_t>(subsecondDigits);
        } else {
            int unit = token.kind == Kind::Hours ? 0 : token.kind == Kind::Minutes ? 1 : 2;
            int64_t count = seconds / units[static_cast<size_t>(unit)];
            if (unit > largest)
                count %= wraps[static_cast<size_t>(unit)];
            std::string digits = std::to_string(count);
            if (token.width >= 2 && digits.size() < 2)
                digits.insert(0, "0");
            out += digits;
        }
    }
    return Shown { out, ticks == 0 };
}

std::optional<Shown> number(const Section& section, double value)
{
    size_t exponent = indexOf(section, Kind::Exponent);
    size_t mantissaEnd = exponent;
    size_t point = indexOf(section, Kind::Point);
    point = std::min(point, mantissaEnd);
    std::vector<char> integerPlaces = placeholdersOf(section, 0, point);
    std::vector<char> decimalPlaces = placeholdersOf(section, point, mantissaEnd);
    if (decimalPlaces.size() > static_cast<size_t>(kMaxDecimals))
        return std::nullopt;

    // Commas between integer placeholders group thousands; commas right after the last digit
    // placeholder of the number divide it by a thousand each.
    std::vector<bool> silent(section.size(), false);
    bool grouped = false;
    size_t firstDigit = indexOf(section, Kind::Digit);
    size_t lastIntegerDigit = section.size();
    size_t lastDigit = section.size();
    for (size_t i = 0; i < mantissaEnd; ++i) {
        if (section[i].kind == Kind::Digit) {
            lastDigit = i;
            if (i < point)
                lastIntegerDigit = i;
        }
    }
    int thousands = 0;
    for (size_t i = 0; i < mantissaEnd; ++i) {
        if (section[i].kind != Kind::Comma)
            continue;
        if (firstDigit < i && lastIntegerDigit != section.size() && i < lastIntegerDigit) {
            grouped = true;
            silent[i] = true;
        } else if (lastDigit != section.size() && i > lastDigit) {
            bool onlyCommasBetween = true;
            for (size_t j = lastDigit + 1; j < i; ++j)
                onlyCommasBetween = onlyCommasBetween && section[j].kind == Kind::Comma;
            if (onlyCommasBetween) {
                silent[i] = true;
                ++thousands;
            }
        } else if (lastIntegerDigit != section.size() && i > lastIntegerDigit && point < section.size() && i < point) {
            silent[i] = true;
            ++thousands;
        }
    }
    value = scaledByPercent(section, value);
    for (int k = 0; k < thousands; ++k)
        value /= 1000;
    if (!std::isfinite(value))
        return std::nullopt;   // percent signs enough to overflow

    std::vector<std::string> texts;
    bool zero = false;
    std::string exponentText;
    if (exponent < section.size()) {
        size_t integerCount = std::max<size_t>(integerPlaces.size(), 1);
        bool engineering = integerPlaces.size() > 1 && integerPlaces.front() == '#';
        Significant digits = significant(value);
        int shift = 0;
        Fixed mantissa;
        for (int attempt = 0; attempt < 2; ++attempt) {
            int power = digits.exponent;
            if (engineering) {
                int n = static_cast<int>(integerCount);
                power = (power >= 0 ? power / n : -((-power + n - 1) / n)) * n;
            } else {
                power -= static_cast<int>(integerCount) - 1;
            }
            shift = value == 0 ? 0 : power;
            Significant shifted = digits;
            shifted.exponent -= shift;
            mantissa = fixed(shifted, static_cast<int>(decimalPlaces.size()));
            if (mantissa.integer.size() <= integerCount || value == 0)
                break;
            ++digits.exponent;   // rounding carried into one more digit
            digits.digits = "1" + std::string(digits.digits.size() - 1, '0');
        }
        zero = mantissa.integer.empty() && mantissa.decimals.find_first_not_of('0') == std::string::npos;
        for (auto& text : rightAligned(mantissa.integer, integerPlaces, grouped))
            texts.push_back(std::move(text));
        for (auto& text : leftAligned(mantissa.decimals, decimalPlaces))
            texts.push_back(std::move(text));
        std::vector<char> exponentPlaces = placeholdersOf(section, exponent, section.size());
        std::string power = std::to_string(std::abs(shift));
        size_t minimum = static_cast<size_t>(std::count(exponentPlaces.begin(), exponentPlaces.end(), '0'));
        if (power.size() < minimum)
            power.insert(0, minimum - power.size(), '0');
        exponentText = std::string("E") + (shift < 0 ? "-" : section[exponent].plus ? "+" : "") + power;
        Section mantissaPart(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(exponent));
        Section rest(section.begin() + static_cast<std::ptrdiff_t>(exponent) + 1, section.end());
        std::vector<std::string> none;
        std::erase_if(rest, [](const Token& token) { return token.kind == Kind::Digit; });
        return Shown { rendered(mantissaPart, texts, silent) + exponentText + rendered(rest, none, std::vector<bool>(rest.size(), false)), zero };
    }

    Fixed shown = fixed(significant(value), static_cast<int>(decimalPlaces.size()));
    zero = shown.integer.empty() && shown.decimals.find_first_not_of('0') == std::string::npos;
    texts = rightAligned(shown.integer, integerPlaces, grouped);
    for (auto& text : leftAligned(shown.decimals, decimalPlaces))
        texts.push_back(std::move(text));
    std::string out = rendered(section, texts, silent);
    if (integerPlaces.empty() && !shown.integer.empty() && !decimalPlaces.empty()) {
        // No integer placeholder: the integer part still shows, before the point.
        size_t at = out.find('.');
        out.insert(at == std::string::npos ? 0 : at, shown.integer);
    }
    return Shown { out, zero };
}

std::optional<Shown> shown(const Section& section, double value)
{
    bool time = std::any_of(section.begin(), section.end(),
        [](const Token& token) { return token.kind == Kind::Hours || token.kind == Kind::Minutes || token.kind == Kind::Seconds; });
    if (time)
        return duration(section, value);
    if (indexOf(section, Kind::General) < section.size()) {
        if (indexOf(section, Kind::Digit) < section.size())
            return std::nullopt;
        std::string out;
        for (const Token& token : section)
            out += token.kind == Kind::Literal ? token.text : token.kind == Kind::General ? general(value) : std::string();
        return Shown { out, value == 0 };
    }
    size_t slash = indexOf(section, Kind::Slash);
    size_t fixedSlash = indexOf(section, Kind::FixedDenominator);
    slash = std::min(slash, fixedSlash);
    if (slash < section.size() && slash > 0 && section[slash - 1].kind == Kind::Digit)
        return fraction(section, value, slash);
    if (fixedSlash < section.size())
        return std::nullopt;
    return number(section, value);
}

std::string_view trimmedSpaces(std::string_view text)
{
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

}

std::optional<std::string> formatted(double value, std::string_view code)
{
    if (!std::isfinite(value) || code.empty())
        return std::nullopt;
    std::vector<std::string_view> sections = sectionsOf(code);
    if (sections.size() > kMaxSections)
        return std::nullopt;
    // One section serves every number (a minus before negatives); with two, the second serves
    // negatives; with three, the third serves zero. A fourth is for text, which is not formatted.
    size_t chosen = 0;
    if (value < 0 && sections.size() >= 2)
        chosen = 1;
    else if (value == 0 && sections.size() >= 3)
        chosen = 2;
    auto section = tokens(sections[chosen]);
    if (!section)
        return std::nullopt;
    auto out = shown(*section, std::abs(value));
    if (!out)
        return std::nullopt;
    std::string text(trimmedSpaces(out->text));
    if (value < 0 && sections.size() == 1 && !out->zero)
        text.insert(0, "-");
    return text;
}

}
