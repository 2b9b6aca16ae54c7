#include "app/AppDelegate.h"
#include "app/MenuBarApp.h"
#include "ocr/RecognizedPageCache.h"

extern "C" __attribute__((visibility("default"))) int nearkit_run_menu_bar(int* argc, char** argv)
{
    // The background index finds scans and images by the words the tools recognised in them.
    nearkit::TextExtractor::RecognizedPageCache::startShared();
    return nearkit::app::runMenuBarModule(*argc, argv);
}
