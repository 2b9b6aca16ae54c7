#pragma once

#include "base/Result.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::app {

// What `nearkit` was asked to do. `--mcp` anywhere selects the server before any of this is
// read, so it is no command here.
enum class Command { trayApp, help, version, setup, index, status };

struct Invocation {
    Command command = Command::trayApp;
    std::vector<std::string> operands;   // setup: the app; index: the folder
    bool remove = false;                 // setup --remove
    bool watch = false;                  // index --watch
    bool noWait = false;                 // index --no-wait
    friend bool operator==(const Invocation&, const Invocation&) = default;
};

// A command line that asks for nothing we have: one line naming --help, and exit status 2.
struct UsageError {
    std::string message;
    friend bool operator==(const UsageError&, const UsageError&) = default;
};
inline constexpr int kUsageErrorStatus = 2;

// The arguments after the program's name. Pure: reads nothing but `arguments`.
Result<Invocation, UsageError> parseCommandLine(std::span<const std::string> arguments);

// The usage of every command, as `nearkit --help` prints it.
std::string helpText();

}
