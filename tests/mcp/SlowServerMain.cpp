// A server process like `nearkit --mcp`, but whose local_extract_text of the path "never" waits
// until it is cancelled, saying on standard error when it starts and when it is cancelled:
// real-process tests of the drain time and of cancellation need a call that would otherwise
// never end.
#include "ServerHarness.h"

#include "mcp/ServerMode.h"

#include <unistd.h>

int main()
{
    // Server mode silences standard error; what the tests read goes to a copy made before.
    static const int said = ::dup(STDERR_FILENO);
    auto say = [](const std::string& line) { (void)!::write(said, line.data(), line.size()); };
    static nearkit::test::Gates gates;
    gates.close("never");
    auto engines = nearkit::test::gatedEngines(gates);
    engines.extractText = [gated = engines.extractText, say](const nearkit::mcp::ExtractTextRequest& request, std::stop_token stop) {
        say("started " + request.path + "\n");
        auto outcome = gated(request, stop);
        if (!outcome && outcome.error().isCancellation())
            say("cancelled " + request.path + "\n");
        return outcome;
    };
    nearkit::mcp::runServerMode(std::move(engines));
}
