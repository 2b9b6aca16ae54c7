#include "app/Commands.h"

#include "app/ClientNames.h"
#include "app/CommandLineTexts.h"
#include "base/Paths.h"
#include "setup/ClientSetup.h"
#include "setup/ExecutableLocation.h"

#include <cstdio>

namespace nearkit::app {

namespace {

using ClientSetup::Client;
using ClientSetup::Failure;

int failed(const std::string& sentence)
{
    std::fprintf(stderr, "%s\n", sentence.c_str());
    return 1;
}

// The failure as the terminal shows it: the window's sentence, except where the window offers
// something a terminal has not (a button that copies the command).
std::string failureText(const Failure& failure, const std::string& executable)
{
    switch (failure.kind) {
    case Failure::Kind::claudeNotFound:
    case Failure::Kind::claudeTimedOut: return localized(failure.localizable()) + "\nThe command: " + ClientSetup::terminalCommand(executable);
    default: return localized(failure.localizable());
    }
}

int list(const ClientSetup::Places& places, const std::string& executable)
{
    bool anyToAdd = false;
    for (Client client : ClientSetup::allClients) {
        auto status = ClientSetup::status(client, places, executable);
        if (status.kind == ClientSetup::Status::Kind::notInstalled && !ClientSetup::isAlwaysShown(client))
            continue;
        anyToAdd = anyToAdd || status.kind != ClientSetup::Status::Kind::added;
        std::printf("%-20s %-16s %s\n", std::string(ClientSetup::displayName(client)).c_str(), std::string(commandLineName(client)).c_str(),
            statusText(status).c_str());
    }
    if (anyToAdd)
        std::printf("\nAdd Nearkit to an app with: nearkit setup APP (for example: nearkit setup %s)\n",
            std::string(commandLineName(Client::cursor)).c_str());
    return 0;
}

}

int runSetupCommand(const Invocation& invocation)
{
    auto places = ClientSetup::Places::current();
    if (fileKind(places.home) != FileKind::Folder)
        return failed("Your home folder " + places.home + " does not exist, so Nearkit cannot find the AI apps' settings.");
    std::string executable = ClientSetup::currentExecutablePath().value_or("");
    if (invocation.operands.empty())
        return list(places, executable);

    auto client = clientFromCommandLineName(invocation.operands.front());
    if (!client)
        return failed("Nearkit does not know the app \"" + invocation.operands.front() + "\"; use one of " + commandLineNames() + ".");
    std::string name(ClientSetup::displayName(*client));
    if (invocation.remove) {
        auto removed = ClientSetup::disconnect(*client, places);
        if (!removed)
            return failed(failureText(removed.error(), executable));
        std::printf("Removed from %s. Sessions started from now on run without Nearkit.\n", name.c_str());
        return 0;
    }
    auto added = ClientSetup::connect(*client, places, executable);
    if (!added)
        return failed(failureText(added.error(), executable));
    // The window's own sentence.
    std::string hint = translated(ClientSetup::kTranslationContext, ClientSetup::reloadHint(*client));
    std::printf("%s\n", localized({ "AppModel", "Added to %1. %2", { name, hint } }).c_str());
    return 0;
}

}
