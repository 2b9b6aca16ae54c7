#pragma once

#include "base/Result.h"

#include <string>

namespace nearkit::app {

// Parts of Nearkit that only some processes need live in modules beside the executable, so that
// a server process starts without Qt, and answers `initialize` before the PDF, OCR and document
// libraries are loaded. A module is looked for next to the executable (the build folder), then
// in ../lib/nearkit/ (an installation under a prefix such as ~/.local); once loaded it stays.
// `what` names the module in failure sentences ("tray app", "engine module").
Result<void*> loadModuleEntry(const char* fileName, const char* entryName, const char* what);

}
