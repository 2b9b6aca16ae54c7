#include "wrap/toml/TomlDocument.h"

#include <toml++/toml.h>

#include <sstream>

namespace nearkit::toml {

struct Document::Impl {
    ::toml::table table;
};

namespace {

const ::toml::node* at(const ::toml::table& root, std::initializer_list<std::string_view> keys)
{
    const ::toml::node* node = &root;
    for (auto key : keys) {
        const auto* table = node->as_table();
        node = table ? table->get(key) : nullptr;
        if (!node)
            return nullptr;
    }
    return node;
}

template<typename Value>
std::string formatted(const Value& value)
{
    std::ostringstream out;
    // Basic strings only: a literal string cannot hold an apostrophe or a line break.
    out << ::toml::toml_formatter(value, ::toml::format_flags::allow_unicode_strings);
    return out.str();
}

}

Document::Document(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) { }
Document::Document(const Document& other) : m_impl(std::make_unique<Impl>(*other.m_impl)) { }
Document& Document::operator=(const Document& other)
{
    m_impl = std::make_unique<Impl>(*other.m_impl);
    return *this;
}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

std::optional<Document> Document::parse(std::string_view text)
{
    // The library reports a syntax error by throwing; nothing else of ours sees its exceptions.
    try {
        return Document(std::make_unique<Impl>(Impl { ::toml::parse(text) }));
    } catch (const ::toml::parse_error&) {
        return std::nullopt;
    }
}

bool Document::isTable(std::initializer_list<std::string_view> keys) const
{
    const auto* node = at(m_impl->table, keys);
    return node && node->is_table();
}

std::optional<std::string> Document::text(std::initializer_list<std::string_view> keys) const
{
    const auto* node = at(m_impl->table, keys);
    if (!node || !node->is_string())
        return std::nullopt;
    return node->as_string()->get();
}

void Document::setCommand(std::string_view table, std::string_view name, const std::string& command, const std::vector<std::string>& arguments)
{
    ::toml::array args;
    for (const auto& argument : arguments)
        args.push_back(argument);
    ::toml::table entry { { "command", command }, { "args", std::move(args) } };
    auto* servers = m_impl->table.get_as<::toml::table>(table);
    if (!servers) {
        m_impl->table.insert_or_assign(table, ::toml::table {});
        servers = m_impl->table.get_as<::toml::table>(table);
    }
    servers->insert_or_assign(name, std::move(entry));
}

void Document::removeMember(std::string_view table, std::string_view name, EmptyTable emptyTable)
{
    auto* servers = m_impl->table.get_as<::toml::table>(table);
    if (!servers)
        return;
    servers->erase(name);
    if (servers->empty() && emptyTable == EmptyTable::Drop)
        m_impl->table.erase(table);
}

std::string Document::serialized() const
{
    return formatted(m_impl->table) + "\n";
}

bool operator==(const Document& a, const Document& b)
{
    return a.m_impl->table == b.m_impl->table;
}

std::string quoted(std::string_view text)
{
    return formatted(::toml::value<std::string>(std::string(text)));
}

std::string quotedArray(const std::vector<std::string>& texts)
{
    ::toml::array array;
    for (const auto& text : texts)
        array.push_back(text);
    return formatted(array);
}

}
