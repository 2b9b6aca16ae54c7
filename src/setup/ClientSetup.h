#pragma once

#include "base/Json.h"
#include "base/LocalizableText.h"
#include "base/Result.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Connecting the AI apps: where each keeps its MCP configuration, whether Nearkit is registered
// there, and registering it by editing the configuration file or through the `claude` tool.
// Every operation is synchronous and keeps no state; the ones that write or run a child process
// block and belong on a background thread.
namespace nearkit::ClientSetup {

// The translation context of every text below.
inline constexpr const char* kTranslationContext = "ClientSetup";

// The name of Nearkit's entry in every AI app: the key inside "mcpServers", and the server
// name given to `claude`.
inline constexpr std::string_view serverKey = "tarsel-nearkit";

enum class Client { claudeCode, claudeDesktop, cursor };

// The list order, wherever all clients are shown or refreshed.
inline constexpr std::array<Client, 3> allClients { Client::claudeCode, Client::claudeDesktop, Client::cursor };

// The raw value is the case name ("claudeCode"); a text that is none of the three makes no client.
std::string_view rawValue(Client client);
std::optional<Client> clientFromRawValue(std::string_view rawValue);

// The client's name in every text shown to the user; inserted unchanged, never translated.
std::string_view displayName(Client client);
// What to do after Nearkit was added, in English, marked for translation under kTranslationContext.
const char* reloadHint(Client client);

// The connection state of one client.
struct Status {
    enum class Kind { added, notAdded, notInstalled, addedElsewhere };

    Kind kind = Kind::notAdded;
    // For addedElsewhere, the command found in the entry (empty when it has no text command).
    std::string path;

    static Status added() { return { Kind::added, {} }; }
    static Status notAdded() { return { Kind::notAdded, {} }; }
    static Status notInstalled() { return { Kind::notInstalled, {} }; }
    static Status addedElsewhere(std::string path) { return { Kind::addedElsewhere, std::move(path) }; }

    friend bool operator==(const Status&, const Status&) = default;
};

// The failures of every registration path. `description()` is the exact English sentence;
// `localizable()` is the same sentence as a translation key with its values.
struct Failure {
    enum class Kind { claudeFailed, badConfig, writeFailed, notInApplications, claudeNotFound };

    Kind kind;
    // claudeFailed: what the tool said; badConfig, writeFailed: the configuration file's full path.
    std::string payload;

    static Failure claudeFailed(std::string output) { return { Kind::claudeFailed, std::move(output) }; }
    static Failure badConfig(std::string path) { return { Kind::badConfig, std::move(path) }; }
    static Failure writeFailed(std::string path) { return { Kind::writeFailed, std::move(path) }; }
    static Failure notInApplications() { return { Kind::notInApplications, {} }; }
    static Failure claudeNotFound() { return { Kind::claudeNotFound, {} }; }

    LocalizableText localizable() const;
    std::string description() const { return localizable().english(); }

    friend bool operator==(const Failure&, const Failure&) = default;
};

// --- Where the clients keep their configuration, and whether they are there. `home` is the
// user's home folder; `executable` the absolute path of the running Nearkit executable. ---

// `home` with the client's relative configuration path appended.
std::string configFile(Client client, const std::string& home);
// Plain existence checks: a file or a folder counts.
bool isInstalled(Client client, const std::string& home);
// The first of the six candidate places that holds an executable regular file (links followed).
std::optional<std::string> findClaude(const std::string& home);
// Reads the client's configuration afresh. Never fails: an unusable file reads as notAdded.
Status status(Client client, const std::string& home, const std::string& executable);

// --- Registration by editing the configuration file (the Claude desktop app, Cursor). ---

// {"command": executable, "args": ["--mcp"]}
Json serverEntry(const std::string& executable);
// `current` (the value of "mcpServers"; null when absent) if it is an object, else a new one,
// with serverKey set to serverEntry(executable).
Json mergedServers(Json current, const std::string& executable);
// Adds or replaces Nearkit's entry in the configuration file at `path`, keeping every other
// member, making a one-time backup "<name>.before-tarsel-nearkit" of a well-formed file, and
// replacing the file atomically (a symbolic link stays and its target is replaced). Fails with
// badConfig (the file is not strict JSON holding an object; nothing is written) or writeFailed
// (the old file is left as it was). Registrations from several processes at once take turns.
nearkit::Result<Ok, Failure> writeConfig(const std::string& path, const std::string& executable);

// --- Registration through Claude Code's command-line tool. ---

// Runs `claude` directly (no shell) with `arguments`, standard input at end of file and one pipe
// for standard output and error, and returns all it wrote (invalid UTF-8 replaced) when it exits
// with status 0. Otherwise claudeFailed with that text trimmed, or with the reason it could not
// start. No time limit.
nearkit::Result<std::string, Failure> runClaude(const std::string& claude, const std::vector<std::string>& arguments);
// Removes an entry that points elsewhere, adds this executable in the user scope unless it is
// already there, and succeeds only once ".claude.json" shows the entry. Fails with
// claudeNotFound or claudeFailed.
nearkit::Result<Ok, Failure> registerWithClaudeCode(const std::string& home, const std::string& executable);
// The one-line shell command that does the same by hand: "claude mcp add --scope user
// tarsel-nearkit -- <executable> --mcp", the path quoted for the shell when it needs it.
std::string terminalCommand(const std::string& executable);

}
