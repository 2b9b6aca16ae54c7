#pragma once

#include "base/Result.h"
#include "extract/TextSink.h"

#include <string>

namespace nearkit {

// The body text of an OpenDocument text file from its `content.xml` part: paragraphs and headings,
// spaces, tabs, line breaks, lists and tables; notes and comments are left out. Consumes the
// buffer; fails when the XML is not well-formed (an encrypted part is not XML) or has no body.
Result<std::string> odtBodyText(std::string contentXml);
Status<> odtBodyText(std::string contentXml, TextSink& sink);

}
