#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

namespace nearkit {

// A PowerPoint 97–2003 presentation (.ppt) as text, laid out as SlidesReader.h describes for the
// newer formats: "Slide N" lines in presentation order, each slide's text atoms in drawing order
// (its title and body placeholders resolved from the slide list), then its notes under "Notes:".
// An encrypted presentation fails with an error of kind PasswordProtected; a PowerPoint 95 or
// older one, whose stream is laid out otherwise, with kind OtherFormat.
Result<std::string> readPpt(std::string fileBytes, size_t maxTextBytes);

// The same from the two streams of the file: "PowerPoint Document" and "Current User".
Result<std::string> pptText(std::string_view document, std::string_view currentUser, size_t maxTextBytes);

}
