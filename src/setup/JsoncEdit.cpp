#include "setup/JsoncEdit.h"

#include "setup/Jsonc.h"

#include <algorithm>
#include <vector>

namespace nearkit::jsonc {

namespace {

constexpr std::string_view kDefaultIndentUnit = "  ";

// Replaces `length` bytes at `offset` with `text`. Edits at the same offset apply in the order given.
struct Edit {
    size_t offset;
    size_t length;
    std::string text;
};

std::string applied(std::string_view text, std::vector<Edit> edits)
{
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.offset < b.offset; });
    std::string out;
    size_t copied = 0;
    for (const auto& edit : edits) {
        out.append(text.substr(copied, edit.offset - copied));
        out += edit.text;
        copied = edit.offset + edit.length;
    }
    out.append(text.substr(copied));
    return out;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

size_t lineStart(std::string_view text, size_t offset)
{
    if (offset == 0)
        return 0;
    size_t newline = text.rfind('\n', offset - 1);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

bool onlySpacesBetween(std::string_view text, size_t from, size_t to)
{
    return std::all_of(text.begin() + from, text.begin() + to, isSpace);
}

// Whether `offset` is the first character of its line but for indentation.
bool startsLine(std::string_view text, size_t offset)
{
    return onlySpacesBetween(text, lineStart(text, offset), offset);
}

std::string lineIndent(std::string_view text, size_t offset)
{
    size_t start = lineStart(text, offset);
    size_t end = start;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    return std::string(text.substr(start, end - start));
}

bool spansLines(std::string_view text, const Object& object)
{
    return text.substr(object.open, object.close - object.open).find('\n') != std::string_view::npos;
}

// One step of indentation as the file uses it: how far its first member stands in from the
// top-level brace's line.
std::string indentUnit(std::string_view text, const Object& top)
{
    if (top.members.empty() || !startsLine(text, top.members.front().keyOffset))
        return std::string(kDefaultIndentUnit);
    std::string outer = lineIndent(text, top.open);
    std::string inner = lineIndent(text, top.members.front().keyOffset);
    if (inner.size() <= outer.size() || !inner.starts_with(outer))
        return std::string(kDefaultIndentUnit);
    return inner.substr(outer.size());
}

std::string scalarText(const OrderedJson& value)
{
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

enum class Layout { oneLine, linePerMember };

// A value written as the file's own are: objects one member per line, indented by `unit`
// below `indent`, with ": " between key and value; arrays and everything on one line as one line.
std::string rendered(const OrderedJson& value, const std::string& indent, const std::string& unit, Layout layout)
{
    if (value.is_object() && !value.empty()) {
        std::string inner = indent + unit;
        std::string out = "{";
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            out += first ? "" : ",";
            out += layout == Layout::linePerMember ? "\n" + inner : (first ? "" : " ");
            out += scalarText(OrderedJson(key)) + ": " + rendered(member, inner, unit, layout);
            first = false;
        }
        return out + (layout == Layout::linePerMember ? "\n" + indent : "") + "}";
    }
    if (value.is_array() && !value.empty()) {
        std::string out = "[";
        for (const auto& element : value)
            out += (out.size() > 1 ? ", " : "") + rendered(element, indent, unit, Layout::oneLine);
        return out + "]";
    }
    return scalarText(value);
}

// The first token after `from` that is no comment, and the comments before it.
struct Following {
    std::optional<Token> token;
    std::vector<Token> comments;
};

Following following(std::string_view text, size_t from)
{
    Following found;
    Scanner scanner(text, from);
    while (auto token = scanner.next()) {
        if (!token->isComment()) {
            found.token = token;
            break;
        }
        found.comments.push_back(*token);
    }
    return found;
}

// The edits that add `key: value` after the last member of `object`.
std::vector<Edit> insertion(std::string_view text, const Object& object, std::string_view key, const OrderedJson& value, const std::string& unit)
{
    const bool multiLine = spansLines(text, object);
    // An empty object is opened up: the new member goes on lines of its own.
    const Layout layout = multiLine || object.members.empty() ? Layout::linePerMember : Layout::oneLine;
    auto member = [&](const std::string& indent) { return scalarText(OrderedJson(key)) + ": " + rendered(value, indent, unit, layout); };
    const std::string outer = lineIndent(text, object.open);

    if (object.members.empty()) {
        const std::string inner = outer + unit;
        if (onlySpacesBetween(text, object.open + 1, object.close))
            return { { object.open + 1, object.close - object.open - 1, "\n" + inner + member(inner) + "\n" + outer } };
        if (startsLine(text, object.close))
            return { { lineStart(text, object.close), 0, inner + member(inner) + "\n" } };
        return { { object.close, 0, "\n" + inner + member(inner) + "\n" + outer } };
    }

    const Member& last = object.members.back();
    auto after = following(text, last.valueEnd);
    const bool trailingComma = after.token && after.token->kind == TokenKind::comma;
    const size_t afterLast = trailingComma ? after.token->end() : last.valueEnd;
    if (!multiLine)
        return { { afterLast, 0, trailingComma ? " " + member(outer) + "," : ", " + member(outer) } };

    // A comment on the line of the last member is about that member: the new one goes below it.
    size_t at = afterLast;
    auto comments = trailingComma ? following(text, afterLast).comments : after.comments;
    for (const auto& comment : comments) {
        if (text.substr(afterLast, comment.offset - afterLast).find('\n') != std::string_view::npos)
            break;
        at = comment.end();
    }
    const std::string indent = startsLine(text, last.keyOffset) ? lineIndent(text, last.keyOffset) : outer + unit;
    std::vector<Edit> edits;
    if (!trailingComma)
        edits.push_back({ last.valueEnd, 0, "," });
    edits.push_back({ at, 0, "\n" + indent + member(indent) + (trailingComma ? "," : "") });
    return edits;
}

// The edits that take `members[index]` out of `object`.
std::vector<Edit> removal(std::string_view text, const Object& object, size_t index)
{
    const Member& member = object.members[index];
    size_t from = member.keyOffset;
    size_t to = member.valueEnd;
    std::vector<Edit> edits;
    auto after = following(text, member.valueEnd);
    if (after.token && after.token->kind == TokenKind::comma) {
        if (after.comments.empty())
            to = after.token->end();
        else
            edits.push_back({ after.token->offset, 1, "" });
    } else if (index > 0) {
        edits.push_back({ *object.members[index - 1].comma, 1, "" });
    }
    // Alone on its lines: the lines go with it.
    size_t lineEnd = std::min(text.find('\n', to), text.size());
    if (startsLine(text, from) && onlySpacesBetween(text, to, lineEnd)) {
        from = lineStart(text, from);
        to = lineEnd == text.size() ? lineEnd : lineEnd + 1;
    } else if (to > member.valueEnd) {
        // Its comma went with it, and so does the space that set the next member apart.
        while (to < lineEnd && isSpace(text[to]))
            ++to;
    }
    edits.push_back({ from, to - from, "" });
    return edits;
}

struct Document {
    std::string strict;
    Object top;
};

std::optional<Document> document(std::string_view text)
{
    auto strict = blanked(text);
    if (!strict)
        return std::nullopt;
    auto value = parseStrictJson(*strict);
    if (!value || !value->is_object())
        return std::nullopt;
    auto open = Scanner(*strict).next();
    Object top = objectAt(*strict, open->offset);
    return Document { std::move(*strict), std::move(top) };
}

}

std::optional<std::string> withMember(std::string_view text, std::string_view parent, std::string_view key, const OrderedJson& value)
{
    if (text.empty())
        return withMember("{}\n", parent, key, value);
    auto parsed = document(text);
    if (!parsed)
        return std::nullopt;
    const std::string unit = indentUnit(text, parsed->top);
    OrderedJson onlyMember = OrderedJson::object();
    onlyMember[std::string(key)] = value;
    const Member* servers = parsed->top.find(parent);
    if (!servers)
        return applied(text, insertion(text, parsed->top, parent, onlyMember, unit));

    auto layoutAt = [&](const Object& container) { return spansLines(text, container) ? Layout::linePerMember : Layout::oneLine; };
    auto replaced = [&](const Member& member, const OrderedJson& with, Layout layout) {
        std::string indent = lineIndent(text, member.keyOffset);
        return applied(text, { { member.valueOffset, member.valueEnd - member.valueOffset, rendered(with, indent, unit, layout) } });
    };
    if (!servers->valueIsObject)
        return replaced(*servers, onlyMember, layoutAt(parsed->top));

    Object inner = objectAt(parsed->strict, servers->valueOffset);
    if (const Member* existing = inner.find(key))
        return replaced(*existing, value, layoutAt(inner));
    return applied(text, insertion(text, inner, key, value, unit));
}

std::optional<std::string> withoutMember(std::string_view text, std::string_view parent, std::string_view key)
{
    if (text.empty())
        return std::string();
    auto parsed = document(text);
    if (!parsed)
        return std::nullopt;
    const Member* servers = parsed->top.find(parent);
    if (!servers || !servers->valueIsObject)
        return std::string(text);
    Object inner = objectAt(parsed->strict, servers->valueOffset);
    for (size_t index = 0; index < inner.members.size(); ++index) {
        if (inner.members[index].key == key)
            return applied(text, removal(text, inner, index));
    }
    return std::string(text);
}

}
