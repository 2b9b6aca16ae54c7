#pragma once

#include "app/CommandLine.h"

namespace nearkit::app {

// Runs what the command line asked for and returns the process's exit status: 0 done, 1 failed
// (one sentence on standard error says why), 2 a usage error. `argc` must outlive the tray app.
int runCommand(const Invocation& invocation, int& argc, char** argv);

// `nearkit setup`: lists the AI apps, or adds Nearkit to one or takes it out, through the same
// code as the setup window's buttons.
int runSetupCommand(const Invocation& invocation);

}

// The commands that need the index live in the engine module, with the search libraries; the
// executable looks them up by name.
extern "C" int nearkit_run_index_command(const nearkit::app::Invocation* invocation);
extern "C" int nearkit_run_status_command(const nearkit::app::Invocation* invocation);
