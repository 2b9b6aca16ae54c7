#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::toml {

// A parsed TOML document: the values only (comments and layout are the text's, not ours).
class Document {
public:
    // Nothing unless the whole text is valid TOML.
    static std::optional<Document> parse(std::string_view text);

    Document(const Document& other);
    Document& operator=(const Document& other);
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // Whether the value at a path of keys (each key as it is, unquoted) is a table.
    bool isTable(std::initializer_list<std::string_view> keys) const;
    // The text at a path of keys; nothing when a key is missing or the value is not text.
    std::optional<std::string> text(std::initializer_list<std::string_view> keys) const;

    // Sets table[name] to a table of `command` and `arguments`, making `table` a new table
    // when it is missing or not one. Every other value stays.
    void setCommand(std::string_view table, std::string_view name, const std::string& command, const std::vector<std::string>& arguments);

    // Removes table[name] where it is there, and with EmptyTable::Drop the table too when that
    // leaves it empty; every other value stays.
    enum class EmptyTable { Keep, Drop };
    void removeMember(std::string_view table, std::string_view name, EmptyTable emptyTable);

    // The whole document as TOML, in the library's own layout (comments are gone).
    std::string serialized() const;

    friend bool operator==(const Document& a, const Document& b);

private:
    struct Impl;
    explicit Document(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// A TOML value written as it goes after "key = " on one line: a quoted, escaped string.
std::string quoted(std::string_view text);
// An array of strings written on one line.
std::string quotedArray(const std::vector<std::string>& texts);

}
