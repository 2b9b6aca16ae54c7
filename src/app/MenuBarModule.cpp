#include "app/AppDelegate.h"
#include "app/MenuBarApp.h"

extern "C" __attribute__((visibility("default"))) int nearkit_run_menu_bar(int* argc, char** argv)
{
    return nearkit::app::runMenuBarModule(*argc, argv);
}
