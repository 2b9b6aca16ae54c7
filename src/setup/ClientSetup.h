#pragma once

#include "base/Json.h"
#include "base/LocalizableText.h"
#include "base/Result.h"

#include <array>
#include <chrono>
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

enum class Client { claudeCode, claudeDesktop, cursor, vsCode, codex, gemini };

// The list order, wherever all clients are shown or refreshed: the first three are always shown,
// the others only where they are installed (see isAlwaysShown).
inline constexpr std::array<Client, 6> allClients { Client::claudeCode, Client::claudeDesktop, Client::cursor, Client::vsCode, Client::codex,
    Client::gemini };
bool isAlwaysShown(Client client);

// How a client's configuration file holds Nearkit's entry.
enum class ConfigFormat {
    mcpServersJson,   // strict JSON, "mcpServers" → {"command", "args"}
    vsCodeJson,       // JSON with comments, "servers" → {"type": "stdio", "command", "args"}
    geminiJson,       // JSON with comments, "mcpServers" → {"command", "args"}
    codexToml,        // TOML, [mcp_servers.tarsel-nearkit] with command and args
};
ConfigFormat configFormat(Client client);

// The language of a configuration file. Files that their app writes as strict JSON are rewritten
// whole; JSON with comments (which the app's users edit by hand) is edited member by member.
enum class ConfigSyntax { strictJson, jsonWithComments, toml };
ConfigSyntax configSyntax(ConfigFormat format);
// The member of the top-level object holding the servers ("mcpServers", or "servers" for VS
// Code); for TOML the table "mcp_servers".
std::string_view serversKey(ConfigFormat format);

// Where one user's AI apps keep their files. Every operation below reads the places it is
// given and nothing else of the environment, so a test can hand it a world of its own.
struct Places {
    std::string home;
    std::string configHome;                      // ${XDG_CONFIG_HOME:-home/.config}
    std::string codexHome;                       // ${CODEX_HOME:-home/.codex}
    std::string searchPath;                      // PATH: where `code`, `codex` and `gemini` are looked for
    std::vector<std::string> claudeCandidates;   // where `claude` is looked for, in order

    // The current user's, from the process environment.
    static Places current();
    // Everything inside `home`, an empty PATH, and only the `claude` candidates inside `home`.
    static Places insideHome(const std::string& home);
};

// The six places where Claude Code's `claude` usually lives, in the order they are tried.
std::vector<std::string> claudeCandidates(const std::string& home);

// The raw value is the case name ("claudeCode"); a text that names no client makes none.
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
    enum class Kind {
        claudeFailed,
        badConfig,
        writeFailed,
        notInApplications,
        claudeNotFound,
        claudeTimedOut,
        claudeRemoveFailed,
        executableUnknown,
    };

    Kind kind;
    // claudeFailed: what the tool said; badConfig, writeFailed: the configuration file's full path;
    // notInApplications: the executable that would go away.
    std::string payload;

    static Failure claudeFailed(std::string output) { return { Kind::claudeFailed, std::move(output) }; }
    static Failure badConfig(std::string path) { return { Kind::badConfig, std::move(path) }; }
    static Failure writeFailed(std::string path) { return { Kind::writeFailed, std::move(path) }; }
    static Failure notInApplications(std::string executable) { return { Kind::notInApplications, std::move(executable) }; }
    static Failure claudeNotFound() { return { Kind::claudeNotFound, {} }; }
    static Failure claudeTimedOut() { return { Kind::claudeTimedOut, {} }; }
    static Failure claudeRemoveFailed(std::string output) { return { Kind::claudeRemoveFailed, std::move(output) }; }
    static Failure executableUnknown() { return { Kind::executableUnknown, {} }; }

    LocalizableText localizable() const;
    std::string description() const { return localizable().english(); }

    friend bool operator==(const Failure&, const Failure&) = default;
};

// --- Where the clients keep their configuration, and whether they are there. `executable` is
// the absolute path of the running Nearkit executable. ---

// The client's configuration file. Claude for Desktop's is the macOS one where that file
// exists, else the one in the XDG configuration folder.
std::string configFile(Client client, const Places& places);
// Plain existence checks (a file or a folder counts), and for the command-line apps their
// command on PATH.
bool isInstalled(Client client, const Places& places);
// The first candidate that is an executable regular file (links followed).
std::optional<std::string> findClaude(const Places& places);
// Reads the client's configuration afresh. Never fails: an unusable file reads as notAdded.
Status status(Client client, const Places& places, const std::string& executable);

// --- Registration by editing the configuration file (every client but Claude Code). ---

// {"command": executable, "args": ["--mcp"]}, with "type": "stdio" first for VS Code.
Json serverEntry(const std::string& executable, ConfigFormat format = ConfigFormat::mcpServersJson);
// `current` (the value of "mcpServers"; null when absent) if it is an object, else a new one,
// with serverKey set to serverEntry(executable, format).
Json mergedServers(Json current, const std::string& executable, ConfigFormat format = ConfigFormat::mcpServersJson);
// `text` (a TOML file, already known to be valid) with the table [mcp_servers.tarsel-nearkit]
// holding this executable. The table is rewritten in place or added at the end, so comments and
// every other table stay as written; where that cannot give the same values (the entry written
// inline, "mcp_servers" not a table) the whole document is written anew, without its comments.
std::string withCodexServer(std::string_view text, const std::string& executable);
// Adds or replaces Nearkit's entry in the configuration file at `path`, keeping every other
// member, making a one-time backup "<name>.before-tarsel-nearkit" of a well-formed file, and
// replacing the file atomically (a symbolic link stays and its target is replaced). Strict JSON is
// written anew, pretty and sorted; in JSON with comments only the entry's text changes, so
// comments, blank lines and the other entries stay byte for byte. Fails with badConfig (the file
// is not of its format or holds no object at the top; nothing is written) or writeFailed (the
// file or its folder cannot be written; the old file is left as it was). Registrations from
// several processes at once take turns.
nearkit::Result<Ok, Failure> writeConfig(const std::string& path, const std::string& executable, ConfigFormat format = ConfigFormat::mcpServersJson);

// What removeFromConfig found.
enum class Removal { removed, wasNotThere };
// `text` (a TOML file) without the table [mcp_servers.tarsel-nearkit], in the same careful way as
// withCodexServer; the text as it was when there is no such table. Nothing when the text is not
// TOML or the entry cannot be taken out leaving every other value as it was.
std::optional<std::string> withoutCodexServer(std::string_view text);
// Takes Nearkit's entry out of the configuration file at `path`, the other way round from
// writeConfig and as carefully: every other member (and, in JSON with comments and TOML, every
// comment) stays, the one-time backup is made before the first change, the file is replaced in
// one step, and registrations and removals from several processes take turns. A missing file, or
// one without the entry, is left as it is (wasNotThere). Fails with badConfig or writeFailed as
// writeConfig does.
nearkit::Result<Removal, Failure> removeFromConfig(const std::string& path, ConfigFormat format);

// --- Registration through Claude Code's command-line tool. ---

// How long `claude` may take before it is ended: it sometimes waits for a login or a network that
// never answers, and the setup window would say "Adding…" for ever.
inline constexpr std::chrono::seconds kClaudeTimeLimit { 30 };

// Runs `claude` directly (no shell) with `arguments`, standard input at end of file and one pipe
// for standard output and error, and returns all it wrote (invalid UTF-8 replaced) when it exits
// with status 0. Otherwise claudeFailed with that text trimmed, or with the reason it could not
// start; claudeTimedOut when it was still running after `timeLimit` (it is ended then).
nearkit::Result<std::string, Failure> runClaude(
    const std::string& claude, const std::vector<std::string>& arguments, std::chrono::milliseconds timeLimit = kClaudeTimeLimit);
// Removes an entry that points elsewhere, adds this executable in the user scope unless it is
// already there, and succeeds only once ".claude.json" shows the entry. Fails with
// claudeNotFound or claudeFailed.
nearkit::Result<Ok, Failure> registerWithClaudeCode(const Places& places, const std::string& executable);
// Removes Nearkit's entry in the user scope where ".claude.json" shows one. Fails with
// claudeNotFound or claudeRemoveFailed.
nearkit::Result<Ok, Failure> unregisterFromClaudeCode(const Places& places);
// The one-line shell command that does the same by hand: "claude mcp add --scope user
// tarsel-nearkit -- <executable> --mcp", the path quoted for the shell when it needs it.
std::string terminalCommand(const std::string& executable);

// --- What the setup window's button and `nearkit setup` do; both block. ---

// Adds Nearkit, as `executable`, to `client`. An empty executable is one the system could not
// tell (executableUnknown), and one that would go away is refused (notInApplications): either
// would leave AI apps starting a path that is not Nearkit.
nearkit::Result<Ok, Failure> connect(Client client, const Places& places, const std::string& executable);
// Takes Nearkit out of `client`, leaving everything else in its configuration as it was; succeeds
// when it was not there.
nearkit::Result<Ok, Failure> disconnect(Client client, const Places& places);

}
