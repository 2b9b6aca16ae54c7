#pragma once

#include "base/Result.h"

#include <string>

namespace nearkit {

// The body text of an OpenDocument text file (`content.xml`): paragraphs and headings, spaces,
// tabs, line breaks, lists and tables; notes and comments are left out. Fails like readDocx;
// an encrypted .odt fails because its content is not XML.
Result<std::string> readOdt(std::string fileBytes);

// The text of a `content.xml` part; consumes the buffer.
Result<std::string> odtBodyText(std::string contentXml);

}
