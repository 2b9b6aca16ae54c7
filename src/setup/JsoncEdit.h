#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// Edits of one member in a file of JSON with comments that leave every other byte as it was:
// comments, blank lines, indentation, the order of members and the other entries. Pure: text in,
// text out.
namespace nearkit::jsonc {

// Members written in the order given, as the app's own documentation shows them.
using OrderedJson = nlohmann::ordered_json;

// `text` with member `key` of the top-level object's member `parent` set to `value`: the old
// value's text replaced, or the member added after the last one, indented like its neighbours.
// A missing `parent` is added holding only this member, and so is one that is no object (its old
// value goes). An empty text makes a new document. Nothing when the text is not JSON with comments
// holding one object without repeated keys.
std::optional<std::string> withMember(std::string_view text, std::string_view parent, std::string_view key, const OrderedJson& value);

// `text` without member `key` of the top-level object's member `parent`, with the comma that
// separated it and the lines it stood on alone; the text as it was when there is no such member.
// Nothing when the text is not JSON with comments holding one object without repeated keys.
std::optional<std::string> withoutMember(std::string_view text, std::string_view parent, std::string_view key);

}
