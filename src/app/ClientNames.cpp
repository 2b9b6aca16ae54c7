#include "app/ClientNames.h"

namespace nearkit::app {

namespace {

using ClientSetup::Client;

struct ClientName {
    Client client;
    std::string_view name;
};
constexpr ClientName kNames[] = {
    { Client::claudeCode, "claude-code" }, { Client::claudeDesktop, "claude-desktop" }, { Client::cursor, "cursor" },
    { Client::vsCode, "vscode" },          { Client::codex, "codex" },                   { Client::gemini, "gemini" },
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
    switch (status.kind) {
    case Kind::notInstalled:
        return "Not found on this computer";
    case Kind::notAdded:
        return "Not added";
    case Kind::added:
        return "Added";
    case Kind::addedElsewhere:
        return "Added, but points to another copy of the app" + (status.path.empty() ? "" : " (" + status.path + ")");
    }
    return {};
}

}
