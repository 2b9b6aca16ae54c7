#include "setup/ClientSetup.h"

#include "base/Text.h"
#include "wrap/toml/TomlDocument.h"

namespace nearkit::ClientSetup {

namespace {

constexpr std::string_view kServersTable = "mcp_servers";

// The dotted key of a table header line ("[ mcp_servers . \"tarsel-nearkit\" ]" →
// "mcp_servers.tarsel-nearkit"), or nothing when the line is no table header. Quotes and spaces
// are dropped without checking what they held: the result is only compared with our own key,
// and the finished text is checked value by value anyway.
std::optional<std::string> tableHeader(std::string_view line)
{
    line = trimmed(line, Blank::SpacesAndTabs);
    if (!line.starts_with('[') || line.starts_with("[["))
        return std::nullopt;
    size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string key;
    for (char c : line.substr(1, close - 1)) {
        if (c != ' ' && c != '\t' && c != '"' && c != '\'')
            key += c;
    }
    return key;
}

bool isOurTable(const std::string& key)
{
    std::string ours = std::string(kServersTable) + "." + std::string(serverKey);
    return key == ours || key.starts_with(ours + ".");
}

std::string ourTable(const std::string& executable)
{
    return "[" + std::string(kServersTable) + "." + std::string(serverKey) + "]\n" + "command = " + toml::quoted(executable) + "\n"
        + "args = " + toml::quotedArray({ "--mcp" }) + "\n";
}

// The text with our table (and any table below it) taken out and `table` in its place, or added
// at the end when there was none. An empty `table` only takes ours out.
std::string replacedTable(std::string_view text, const std::string& table)
{
    std::string out;
    std::optional<size_t> insertAt;
    bool inOurs = false;
    // Comment lines at the end of our table belong to what follows it.
    std::string trailingComments;
    auto keepTrailingComments = [&] {
        size_t firstComment = trailingComments.find_first_not_of(" \t\r\n");
        if (firstComment != std::string::npos)
            out += trailingComments.substr(trailingComments.rfind('\n', firstComment) + 1);
        trailingComments.clear();
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(start, end - start);
        start = end;
        if (auto key = tableHeader(line)) {
            bool wasOurs = inOurs;
            inOurs = isOurTable(*key);
            if (inOurs && !insertAt)
                insertAt = out.size();
            if (wasOurs && !inOurs)
                keepTrailingComments();
        }
        std::string_view content = trimmed(line, Blank::SpacesAndNewlines);
        if (!inOurs)
            out += line;
        else if (content.empty() || content.starts_with('#'))
            trailingComments += line;
        else
            trailingComments.clear();
    }
    if (inOurs)
        keepTrailingComments();
    if (insertAt) {
        out.insert(*insertAt, table.empty() ? table : table + "\n");
        return out;
    }
    if (table.empty())
        return out;
    if (!out.empty() && !out.ends_with('\n'))
        out += '\n';
    if (!out.empty())
        out += '\n';
    return out + table;
}

// Whether `after` holds what `before` holds but for our entry, and not that.
bool differsOnlyByOurEntry(const toml::Document& before, const toml::Document& after)
{
    if (after.isTable({ kServersTable, serverKey }))
        return false;
    // The same entry set in both: any other difference survives it.
    toml::Document a = before, b = after;
    a.setCommand(kServersTable, serverKey, "", {});
    b.setCommand(kServersTable, serverKey, "", {});
    return a == b;
}

}

std::string withCodexServer(std::string_view text, const std::string& executable)
{
    auto before = toml::Document::parse(text);
    if (!before)
        before = toml::Document::parse("");
    toml::Document expected = *before;
    expected.setCommand(kServersTable, serverKey, executable, { "--mcp" });

    // Kept only when it holds exactly the values a full rewrite would: every other table and key
    // as it was, and our entry as it must be.
    std::string edited = replacedTable(text, ourTable(executable));
    if (auto after = toml::Document::parse(edited); after && *after == expected)
        return edited;
    return expected.serialized();
}

std::optional<std::string> withoutCodexServer(std::string_view text)
{
    auto before = toml::Document::parse(text);
    if (!before)
        return std::nullopt;
    if (!before->isTable({ kServersTable, serverKey }))
        return std::string(text);
    std::string edited = replacedTable(text, "");
    if (auto after = toml::Document::parse(edited); after && differsOnlyByOurEntry(*before, *after))
        return edited;
    // Where the entry cannot be cut from the text as written (inline, dotted keys), the document is
    // written anew without it and without its comments, as withCodexServer does. The library
    // writes an inline table inline again, so the entry is taken out of the values, not the text.
    toml::Document without = *before;
    without.removeMember(kServersTable, serverKey, toml::Document::EmptyTable::Keep);
    std::string rewritten = without.serialized();
    if (auto after = toml::Document::parse(rewritten); after && differsOnlyByOurEntry(*before, *after))
        return rewritten;
    return std::nullopt;
}

}
