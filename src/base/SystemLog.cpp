#include "base/SystemLog.h"

#include <syslog.h>

namespace nearkit {

void logWarning(std::string_view message)
{
    static const bool opened = (::openlog("nearkit", LOG_PID, LOG_USER), true);
    (void)opened;
    ::syslog(LOG_WARNING, "%.*s", static_cast<int>(message.size()), message.data());
}

}
