#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nearkit::search {

inline constexpr std::string_view kFolderType = "public.folder";
inline constexpr std::string_view kUnknownFileType = "public.data";

// The content type of a file, from its name's extension (letter case ignored), or of a folder.
std::string_view contentTypeOfFile(std::string_view name);

// Every (type, ancestor) pair of the built-in conformance tree, each type conforming to itself.
// PDFs, images, text and documents conform to public.content; folders do not.
std::vector<std::pair<std::string_view, std::string_view>> conformancePairs();

}
