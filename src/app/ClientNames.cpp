#include "app/ClientNames.h"

#include "app/CommandLineTexts.h"

namespace nearkit::app {

namespace {

using ClientSetup::Client;

struct ClientName {
    Client client;
    std::string_view name;
};
constexpr ClientName kNames[] = {
    { Client::claudeCode, "claude-code" },
    { Client::claudeDesktop, "claude-desktop" },
    { Client::cursor, "cursor" },
    { Client::vsCode, "vscode" },
    { Client::codex, "codex" },
    { Client::gemini, "gemini" },
};

}

std::string_view commandLineName(Client client)
{
    for (const auto& entry : kNames) {
        if (entry.client == client)
            return entry.name;
    }
    return {};
}

std::optional<Client> clientFromCommandLineName(std::string_view name)
{
    for (const auto& entry : kNames) {
        if (entry.name == name)
            return entry.client;
    }
    return std::nullopt;
}

std::string commandLineNames()
{
    std::string text;
    for (size_t i = 0; i < std::size(kNames); ++i)
        text += (i == 0 ? "" : i + 1 == std::size(kNames) ? " or " : ", ") + std::string(kNames[i].name);
    return text;
}

std::string statusText(const ClientSetup::Status& status)
{
    using Kind = ClientSetup::Status::Kind;
    // The setup window's rows say the same, in the same words.
    auto row = [](std::string_view english) { return translated("ClientRow", english); };
    switch (status.kind) {
    case Kind::notInstalled: return row("Not found on this computer");
    case Kind::notAdded: return row("Not added");
    case Kind::added: return row("Added");
    case Kind::addedElsewhere: return row("Added, but points to another copy of the app") + (status.path.empty() ? "" : " (" + status.path + ")");
    }
    return {};
}

}
