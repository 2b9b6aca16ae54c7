#include "ui/RelativeTime.h"

#include "ui/Localization.h"
#include "wrap/icu/RelativeTime.h"

#include <QCoreApplication>

namespace nearkit::ui {

QString relativeTime(WallClock::time_point date, WallClock::time_point now)
{
    // In floating point: a date read from the usage log may be anywhere, and subtracting two
    // far-apart time points in integers would overflow.
    using Seconds = std::chrono::duration<double>;
    double seconds = Seconds(now.time_since_epoch()).count() - Seconds(date.time_since_epoch()).count();
    if (seconds < 60)
        return QCoreApplication::translate("RelativeTime", "just now");
    return qText(icu::relativeTimeText(seconds, shownLanguage()));
}

}
