#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nearkit::ClientSetup {

// The running executable's path (/proc/self/exe), read afresh at every call; nothing when the
// system cannot tell it. There is no guess to fall back on: AI apps would start whatever path
// was written into their configurations.
std::optional<std::string> currentExecutablePath();

// True for a copy that runs from a place that goes away (an AppImage's /tmp/.mount_*, anything
// under /tmp or the user's runtime folder, which is emptied at logout): AI apps would remember a
// path that vanishes, so Nearkit must first be installed. Plain, case-sensitive text tests,
// whole path components only.
bool wouldGoAway(std::string_view executable, std::string_view runtimeFolder);
// The same against $XDG_RUNTIME_DIR.
bool wouldGoAway(std::string_view executable);

}
