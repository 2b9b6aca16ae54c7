#include "base/Json.h"

#include <unordered_set>
#include <vector>

namespace nearkit {

namespace {

// Measures nesting without building anything, so the parser only sees inputs it can handle.
bool nestingWithinCap(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

void writePretty(const Json& value, std::string& out, int indent)
{
    auto newline = [&](int level) {
        out += '\n';
        out.append(static_cast<size_t>(level) * 2, ' ');
    };
    if (value.is_object() && !value.empty()) {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {   // nlohmann's objects keep keys sorted
            if (!first)
                out += ',';
            first = false;
            newline(indent + 1);
            out += compactJson(key);
            out += " : ";
            writePretty(member, out, indent + 1);
        }
        newline(indent);
        out += '}';
    } else if (value.is_array() && !value.empty()) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ',';
            first = false;
            newline(indent + 1);
            writePretty(element, out, indent + 1);
        }
        newline(indent);
        out += ']';
    } else {
        out += compactJson(value);
    }
}

// The parser takes a NUL byte for the end of the input and would accept "{}\0anything";
// JSON has no place for one.
bool parsable(std::string_view text)
{
    return text.find('\0') == std::string_view::npos && nestingWithinCap(text);
}

}

std::optional<Json> parseJson(std::string_view text)
{
    if (!parsable(text))
        return std::nullopt;
    Json value = Json::parse(text, nullptr, /* allow_exceptions */ false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Json> parseStrictJson(std::string_view text)
{
    if (!parsable(text))
        return std::nullopt;
    // The keys seen so far in each object that is open; arrays hold no keys, so the innermost
    // open object is always the last one.
    std::vector<std::unordered_set<std::string>> openObjects;
    bool duplicate = false;
    auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            openObjects.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            openObjects.pop_back();
            break;
        case Json::parse_event_t::key:
            if (!openObjects.back().insert(parsed.get<std::string>()).second)
                duplicate = true;
            break;
        default:
            break;
        }
        return true;
    };
    Json value = Json::parse(text, watch, /* allow_exceptions */ false);
    if (value.is_discarded() || duplicate)
        return std::nullopt;
    return value;
}

std::string compactJson(const Json& value)
{
    return value.dump(-1, ' ', /* ensure_ascii */ false, Json::error_handler_t::replace);
}

std::string prettySortedJson(const Json& value)
{
    std::string out;
    writePretty(value, out, 0);
    return out;
}

const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> stringMember(const Json& object, std::string_view key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

}
