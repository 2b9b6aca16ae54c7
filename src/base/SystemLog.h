#pragma once

#include <string_view>

namespace nearkit {

// Tells the system's log (the journal, through syslog) what the process could tell no one else:
// a server's standard error stays silent, and its answers are no place for its own troubles.
void logWarning(std::string_view message);

}
