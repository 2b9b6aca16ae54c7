#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::test {

// Writes `contents` to `path` with mode 0755, making the folders on the way.
void writeExecutable(const std::string& path, std::string_view contents);

// `text` between apostrophes, safe to paste into a shell script.
std::string shellQuoted(std::string_view text);

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> folderListing(const std::string& folder);

// Sets (or, with nothing, unsets) environment variables for the life of the object. Tests that
// run the code under test with a temporary home need this: its child processes inherit our
// environment, and they must never see the real home folder.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::map<std::string, std::optional<std::string>> changes);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

// HOME and the XDG folders pointed into `home`.
std::map<std::string, std::optional<std::string>> homeEnvironment(const std::string& home);

struct ProcessRun {
    std::optional<int> status;   // nothing when it did not end in time
    std::string output;
    std::string error;
};
// Runs `arguments` (the first an absolute path) with `environment` on top of ours.
ProcessRun runProcess(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {});

// The registration helper: writeConfig(config, executable) in a process of its own.
std::string registrationHelper();

// The absolute path of a program found on PATH, or nothing.
std::optional<std::string> onPath(std::string_view name);

}
