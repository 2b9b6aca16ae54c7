// A server process like `nearkit --mcp`, but whose local_extract_text sleeps for the number of
// milliseconds given as its path: real-process tests of timing behaviour need a slow tool.
#include "ServerHarness.h"

#include "mcp/ServerMode.h"

int main()
{
    nearkit::mcp::runServerMode(nearkit::test::sleepingEngines());
}
