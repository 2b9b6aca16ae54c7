#pragma once

#include "base/Json.h"

namespace nearkit::mcp {

// The tools an AI app sees, in the tool table's order. The same every time.
Json toolCatalogue();

}
