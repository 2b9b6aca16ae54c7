#pragma once

#include "base/Result.h"

#include <string>

namespace nearkit {

namespace zip {
class ZipArchive;
}

// The text of an HWPX document (the XML successor of HWP): its sections in the order that
// Contents/content.hpf gives, in the same shape as an HWP file's text.
Result<std::string> hwpxText(const zip::ZipArchive& package);

// The text of one section part (consumed), added to `out`.
Status<> hwpxSectionText(std::string sectionXml, std::string& out);

}
