#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace nearkit {

namespace zip {
class ZipArchive;
}

// A member of a zip package named from another member (a relationship target, a manifest href):
// relative to the folder of `fromPart`, or to the package's root when it starts with a slash;
// "." and ".." segments are resolved, percent escapes decoded, and a fragment dropped.
std::string resolvePartPath(std::string_view fromPart, std::string_view target);

struct Relationship {
    std::string id;
    std::string type;   // the relationship type's last path segment: "worksheet", "slide", "notesSlide"
    std::string part;   // the target, resolved to a member path
};

// The relationships of an Office Open XML part, from "<folder>/_rels/<name>.rels"; none when the
// package has no such member. External targets (links to the web) are left out.
Result<std::vector<Relationship>> partRelationships(const zip::ZipArchive& package, std::string_view part);

// The member `part` of `package` read whole, up to the member cap.
Result<std::string> readPart(const zip::ZipArchive& package, std::string_view part);

}
