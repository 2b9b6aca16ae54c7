#include "ui/RelativeTime.h"

#include "ui/Localization.h"
#include "wrap/icu/RelativeTime.h"

#include <QCoreApplication>

namespace nearkit::ui {

QString relativeTime(WallClock::time_point date, WallClock::time_point now)
{
    double seconds = std::chrono::duration<double>(now - date).count();
    if (seconds < 60)
        return QCoreApplication::translate("RelativeTime", "just now");
    return qText(icu::relativeTimeText(seconds, shownLanguage()));
}

}
