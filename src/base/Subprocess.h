#pragma once

#include "base/Result.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace nearkit {

struct SubprocessOutput {
    std::string output;   // standard output and standard error as they interleaved, raw bytes
    int exitStatus;       // the exit code, 128 + the number of the signal that ended it, or -1 if unknown
};

// Runs `executable` directly (no shell, no search of PATH) with `arguments` after argv[0] and
// exactly `environment` ("NAME=value" texts), standard input on /dev/null and standard output
// and error on one pipe. Reads the pipe to its end before waiting, so a child that writes more
// than a pipe holds never blocks. Fails when the child cannot be started, with the system's
// reason; and, with a time limit, when it has not ended by then: the child and everything it
// started (it runs in a process group of its own) are killed, and the error is ETIMEDOUT.
Result<SubprocessOutput> runCollectingOutput(const std::string& executable, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment, std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);

}
