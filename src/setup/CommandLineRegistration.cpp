#include "setup/ClientSetup.h"

#include "base/Subprocess.h"
#include "base/Text.h"

#include <cerrno>
#include <cstring>

extern char** environ;

namespace nearkit::ClientSetup {

namespace {

// Our environment with PATH led by the places where the tool's own helpers usually live,
// because an app started from the desktop often has a bare PATH.
std::vector<std::string> childEnvironment()
{
    std::string inherited;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "PATH=", 5) == 0)
            inherited = *entry + 5;
        else
            environment.emplace_back(*entry);
    }
    environment.push_back("PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:" + inherited);
    return environment;
}

std::string trimmedOutput(std::string_view text)
{
    return std::string(trimmed(text, Blank::SpacesAndNewlines));
}

bool isShellSpecial(char32_t c)
{
    constexpr std::string_view kSpecialAscii = "'\"\\$`!&;|<>()*?[]{}#~";
    return isWhiteSpace(c, Blank::SpacesAndNewlines) || (c < 0x80 && kSpecialAscii.find(static_cast<char>(c)) != std::string_view::npos);
}

bool needsQuoting(std::string_view text)
{
    // Bytes that are not UTF-8 are quoted too: inside apostrophes the shell takes every byte as it is.
    if (!isValidUtf8(text))
        return true;
    for (size_t offset = 0; offset < text.size();) {
        if (isShellSpecial(nextCodePoint(text, offset)))
            return true;
    }
    return false;
}

}

nearkit::Result<std::string, Failure> runClaude(
    const std::string& claude, const std::vector<std::string>& arguments, std::chrono::milliseconds timeLimit)
{
    auto ran = runCollectingOutput(claude, arguments, childEnvironment(), timeLimit);
    if (!ran && ran.error().isSystem(ETIMEDOUT))
        return fail(Failure::claudeTimedOut());
    if (!ran)
        return fail(Failure::claudeFailed(ran.error().description));
    std::string text = repairedUtf8(ran->output);
    if (ran->exitStatus != 0)
        return fail(Failure::claudeFailed(trimmedOutput(text)));
    return text;
}

nearkit::Result<Ok, Failure> registerWithClaudeCode(const Places& places, const std::string& executable)
{
    auto claude = findClaude(places);
    if (!claude)
        return fail(Failure::claudeNotFound());
    const std::string key(serverKey);

    if (status(Client::claudeCode, places, executable).kind == Status::Kind::addedElsewhere) {
        // Any other failure of the removal is left to the add to report; a tool that hangs
        // would only hang again.
        auto removed = runClaude(*claude, { "mcp", "remove", "--scope", "user", key });
        if (!removed && removed.error() == Failure::claudeTimedOut())
            return fail(std::move(removed).error());
    }
    if (status(Client::claudeCode, places, executable) == Status::added())
        return Ok {};

    auto added = runClaude(*claude, { "mcp", "add", "--scope", "user", key, "--", executable, "--mcp" });
    if (!added)
        return fail(std::move(added).error());
    // An exit status of 0 is not enough: the tool must have written the entry where we read it.
    if (status(Client::claudeCode, places, executable) == Status::added())
        return Ok {};
    return fail(Failure::claudeFailed(trimmedOutput(*added)));
}

nearkit::Result<Ok, Failure> unregisterFromClaudeCode(const Places& places)
{
    auto claude = findClaude(places);
    if (!claude)
        return fail(Failure::claudeNotFound());
    // Any command in the entry counts: the removal is of the name, not of this copy.
    auto registered = [&] { return status(Client::claudeCode, places, "").kind != Status::Kind::notAdded; };
    if (!registered())
        return Ok {};
    auto removed = runClaude(*claude, { "mcp", "remove", "--scope", "user", std::string(serverKey) });
    if (!removed && removed.error().kind != Failure::Kind::claudeFailed)
        return fail(std::move(removed).error());
    if (!registered())
        return Ok {};
    return fail(Failure::claudeRemoveFailed(removed ? trimmedOutput(*removed) : removed.error().payload));
}

std::string terminalCommand(const std::string& executable)
{
    std::string command = "claude mcp add --scope user tarsel-nearkit -- ";
    if (needsQuoting(executable)) {
        command += '\'';
        for (char c : executable) {
            if (c == '\'')
                command += "'\\''";
            else
                command += c;
        }
        command += '\'';
    } else {
        command += executable;
    }
    return command + " --mcp";
}

}
