#pragma once

#include "base/Json.h"

namespace nearkit::mcp {

// The three tools an AI app sees, in their fixed order. The same every time.
Json toolCatalogue();

}
