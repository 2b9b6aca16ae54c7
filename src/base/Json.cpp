#include "base/Json.h"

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

// Builds the value the way the library's own parser does, refusing a key that the object
// being built holds already. Only the open containers are pointed to, and nothing is added
// to them but at their end, so the pointers stay valid.
class StrictBuilder {
public:
    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(Json::number_integer_t value) { return put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return put(value); }
    bool string(Json::string_t& value) { return put(std::move(value)); }
    bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object()
    {
        m_open.pop_back();
        return true;
    }
    bool end_array()
    {
        m_open.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

    bool key(Json::string_t& key)
    {
        if (m_open.back()->contains(key))
            return false;
        m_key = std::move(key);
        return true;
    }

    Json root() && { return std::move(m_root); }

private:
    Json* place(Json&& value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json& container = *m_open.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        return &container.get_ref<Json::object_t&>().emplace(std::move(m_key), std::move(value)).first->second;
    }
    bool put(Json&& value)
    {
        place(std::move(value));
        return true;
    }
    bool open(Json&& container)
    {
        m_open.push_back(place(std::move(container)));
        return true;
    }

    Json m_root;
    std::vector<Json*> m_open;
    Json::string_t m_key;
};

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
    StrictBuilder builder;
    if (!Json::sax_parse(text, &builder, Json::input_format_t::json, /* strict */ true, /* ignore_comments */ false))
        return std::nullopt;
    return std::move(builder).root();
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
