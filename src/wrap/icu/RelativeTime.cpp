#include "wrap/icu/RelativeTime.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>

namespace nearkit::icu {

namespace {

struct UnitStep {
    double seconds;
    URelativeDateTimeUnit unit;
};

// Calendar units by their usual lengths; a month is taken as 30 days and a year as 365, which
// is what "largest unit that fits" needs, not calendar arithmetic.
constexpr UnitStep kSteps[] = {
    { 365.0 * 86400, UDAT_REL_UNIT_YEAR },
    { 30.0 * 86400, UDAT_REL_UNIT_MONTH },
    { 7.0 * 86400, UDAT_REL_UNIT_WEEK },
    { 86400, UDAT_REL_UNIT_DAY },
    { 3600, UDAT_REL_UNIT_HOUR },
    { 60, UDAT_REL_UNIT_MINUTE },
};

}

std::string relativeTimeText(double secondsAgo, const std::string& language)
{
    double magnitude = std::fabs(secondsAgo);
    double amount = std::floor(magnitude);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const auto& step : kSteps) {
        if (magnitude >= step.seconds) {
            amount = std::floor(magnitude / step.seconds);
            unit = step.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    ::icu::RelativeDateTimeFormatter formatter(
        ::icu::Locale::forLanguageTag(language, status), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    ::icu::UnicodeString text;
    formatter.formatNumeric(secondsAgo >= 0 ? -amount : amount, unit, text, status);
    if (U_FAILURE(status))
        return {};
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

}
