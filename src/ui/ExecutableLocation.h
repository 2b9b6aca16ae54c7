#pragma once

#include <string>

namespace nearkit::ui {

// Where Nearkit would be if the running executable could not be told.
inline constexpr const char* kExecutableFallbackPath = "/Applications/Nearkit.app/Contents/MacOS/Nearkit";

// The running executable's path (/proc/self/exe), read afresh at every call; the fallback path
// when the system cannot tell it.
std::string currentExecutablePath();

// True for a copy that runs from a mounted volume or a translocated download: AI apps would
// remember a path that goes away, so it must first be moved. Plain, case-sensitive text tests.
bool needsMoveToApplications(const std::string& executable);

}
