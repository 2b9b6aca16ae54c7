#pragma once

#include "base/Json.h"
#include "base/Result.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nearkit::mcp {

// Readers of tool arguments. Wrong types are never errors of their own: a non-text required
// argument reads as missing, other unusable arguments fall back to their defaults.

// The text, untrimmed, when it holds more than spaces and tabs; else "Missing \"{name}\".".
Result<std::string> requiredString(const std::string& name, const Json& arguments);

// A JSON number (a fraction cut towards zero) or a decimal text with optional sign, trimmed.
std::optional<int64_t> integerArgument(const Json* value);

// The "pages" text unchanged, or the decimal text of a whole number; nothing means all pages.
std::optional<std::string> pagesArgument(const Json& arguments);

}
