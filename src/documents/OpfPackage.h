#pragma once

#include "base/Result.h"

#include <string>
#include <vector>

namespace nearkit {

// One document an OPF package (an EPUB's package document, an HWPX's Contents/content.hpf) reads
// in order: its manifest entry's href as written, and its media type.
struct SpineItem {
    std::string href;
    std::string mediaType;
};

// The items the package's spine lists, in the spine's order; an itemref that names no manifest
// item is left out. Consumes the buffer; fails when the XML is not well-formed.
Result<std::vector<SpineItem>> opfSpine(std::string packageXml);

}
