#pragma once

#include "base/Time.h"

#include <QString>

namespace nearkit::ui {

// How long ago `date` was, for the usage lines: "just now" under a minute (and for dates after
// `now`), else "10 minutes ago" in the shown language.
QString relativeTime(WallClock::time_point date, WallClock::time_point now);

}
