#pragma once

namespace nearkit::app {

// The menu-bar app: runs until the user quits it. Without a display it says so on standard
// error and ends with status 1; when another copy already runs it asks that one to show its
// setup window and returns 0. `argc` must outlive the app (Qt keeps a reference to it).
int runMenuBarApp(int& argc, char** argv);

}
