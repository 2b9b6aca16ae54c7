#pragma once

namespace nearkit::app {

// The menu-bar app: loads the menu-bar module and runs it until the user quits. Without a
// display it says so on standard error and ends with status 1; when another copy already runs
// it asks that one to show its setup window and returns 0. `argc` must outlive the app.
int runMenuBarApp(int& argc, char** argv);

inline constexpr const char* kMenuBarModuleName = "nearkit-menubar.so";

}

// The module's entry point, looked up by name.
extern "C" int nearkit_run_menu_bar(int* argc, char** argv);
