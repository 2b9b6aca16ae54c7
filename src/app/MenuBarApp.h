#pragma once

#include <cstdlib>

namespace nearkit::app {

// The tray app: loads the tray module and runs it until the user quits. When another copy
// already runs it asks that one to show its setup window and returns 0. `argc` must outlive the app.
int runMenuBarApp(int& argc, char** argv);

inline constexpr const char* kMenuBarModuleName = "nearkit-menubar.so";

// Said when the tray app is started without a desktop session, and the process ends with status 1.
inline constexpr const char* kNoDisplaySentence
    = "Nearkit's tray app needs a desktop session and no display was found, so connect your AI apps from the "
      "terminal with \"nearkit setup\" (nearkit --help lists every command).\n";

// Whether a desktop session can be reached: Qt's platform named, or an X or Wayland display.
inline bool hasDisplay()
{
    auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

}

// The module's entry point, looked up by name.
extern "C" int nearkit_run_menu_bar(int* argc, char** argv);
