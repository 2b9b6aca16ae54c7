#include "setup/ClientSetup.h"
#include "setup/ExecutableLocation.h"

namespace nearkit::ClientSetup {

nearkit::Result<Ok, Failure> connect(Client client, const Places& places, const std::string& executable)
{
    if (executable.empty())
        return fail(Failure::executableUnknown());
    if (wouldGoAway(executable))
        return fail(Failure::notInApplications(executable));
    if (client == Client::claudeCode)
        return registerWithClaudeCode(places, executable);
    return writeConfig(configFile(client, places), executable, configFormat(client));
}

nearkit::Result<Ok, Failure> disconnect(Client client, const Places& places)
{
    if (client == Client::claudeCode)
        return unregisterFromClaudeCode(places);
    // Whether the entry was there or not, it is not there now.
    TRY(removeFromConfig(configFile(client, places), configFormat(client)));
    return Ok {};
}

}
