#pragma once

#include "base/Time.h"

#include <optional>
#include <string_view>

namespace nearkit::TextExtractor {

// A PDF date, "D:YYYYMMDDHHmmSSOHH'mm'", as a point in time. The prefix "D:" and every field
// after the year are optional (month and day default to 1, the time to 0); a date without a
// zone is UTC. Out-of-range fields or anything but a trailing apostrophe after the zone give nothing.
std::optional<WallClock::time_point> parsePdfDate(std::string_view text);

}
