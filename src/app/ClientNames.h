#pragma once

#include "setup/ClientSetup.h"

#include <optional>
#include <string>
#include <string_view>

namespace nearkit::app {

// The AI apps as the command line names them ("claude-code", "vscode", …).
std::string_view commandLineName(ClientSetup::Client client);
std::optional<ClientSetup::Client> clientFromCommandLineName(std::string_view name);
// "claude-code, claude-desktop, cursor, vscode, codex or gemini".
std::string commandLineNames();

// A client's state in the setup window's words ("Added", "Not added", …), in the command line's language.
std::string statusText(const ClientSetup::Status& status);

}
