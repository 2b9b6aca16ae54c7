#include "app/Commands.h"

#include "app/Engines.h"
#include "app/MenuBarApp.h"
#include "app/Modules.h"

#include "nearkit/Version.h"

#include <cstdio>

namespace nearkit::app {

namespace {

template<auto entryPoint>
int inEngineModule(const char* entryName, const Invocation& invocation)
{
    auto entry = loadModuleEntry(kEnginesModuleName, entryName, "engine module");
    if (!entry) {
        std::fprintf(stderr, "%s\n", entry.error().description.c_str());
        return 1;
    }
    return reinterpret_cast<decltype(entryPoint)>(*entry)(&invocation);
}

int trayApp(const Invocation&, int& argc, char** argv)
{
    // Said here rather than by the tray module, so that a build without it says the same.
    if (!hasDisplay()) {
        std::fputs(kNoDisplaySentence, stderr);
        return 1;
    }
    return runMenuBarApp(argc, argv);
}

int help(const Invocation&, int&, char**)
{
    std::fputs(helpText().c_str(), stdout);
    return 0;
}

int version(const Invocation&, int&, char**)
{
    std::printf("nearkit %s\n", NEARKIT_VERSION);
    return 0;
}

int setup(const Invocation& invocation, int&, char**)
{
    return runSetupCommand(invocation);
}

int index(const Invocation& invocation, int&, char**)
{
    return inEngineModule<&nearkit_run_index_command>("nearkit_run_index_command", invocation);
}

int status(const Invocation& invocation, int&, char**)
{
    return inEngineModule<&nearkit_run_status_command>("nearkit_run_status_command", invocation);
}

struct CommandRunner {
    Command command;
    int (*run)(const Invocation&, int& argc, char** argv);
};
constexpr CommandRunner kRunners[] = {
    { Command::trayApp, trayApp },
    { Command::help, help },
    { Command::version, version },
    { Command::setup, setup },
    { Command::index, index },
    { Command::status, status },
};

}

int runCommand(const Invocation& invocation, int& argc, char** argv)
{
    for (const auto& runner : kRunners) {
        if (runner.command == invocation.command)
            return runner.run(invocation, argc, argv);
    }
    return 1;
}

}
