#include "ui/Appcast.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <optional>

namespace nearkit::ui {

namespace {

std::string_view nextPart(std::string_view& version)
{
    size_t dot = version.find('.');
    std::string_view part = version.substr(0, dot);
    version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    return part;
}

// Compares the leading digits as numbers of any length (no overflow), then the rest as text.
int comparePart(std::string_view left, std::string_view right)
{
    auto digits = [](std::string_view part) {
        size_t end = 0;
        while (end < part.size() && std::isdigit(static_cast<unsigned char>(part[end])))
            ++end;
        std::string_view number = part.substr(0, end);
        while (number.size() > 1 && number.front() == '0')
            number.remove_prefix(1);
        return std::pair { number, part.substr(end) };
    };
    auto [leftNumber, leftRest] = digits(left);
    auto [rightNumber, rightRest] = digits(right);
    if (leftNumber.size() != rightNumber.size())
        return leftNumber.size() < rightNumber.size() ? -1 : 1;
    if (int order = leftNumber.compare(rightNumber))
        return order;
    return leftRest.compare(rightRest);
}

std::string trimmedText(std::string_view text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string firstOf(const pugi::xml_node& item, std::initializer_list<const char*> childNames, std::initializer_list<const char*> enclosureAttributes)
{
    for (const char* name : childNames) {
        if (auto text = trimmedText(item.child(name).text().get()); !text.empty())
            return text;
    }
    auto enclosure = item.child("enclosure");
    for (const char* name : enclosureAttributes) {
        if (auto text = trimmedText(enclosure.attribute(name).value()); !text.empty())
            return text;
    }
    return {};
}

}

int compareVersions(std::string_view left, std::string_view right)
{
    while (!left.empty() || !right.empty()) {
        if (left.empty() || right.empty())
            return left.empty() ? -1 : 1;
        if (int order = comparePart(nextPart(left), nextPart(right)))
            return order < 0 ? -1 : 1;
    }
    return 0;
}

Result<AppcastRelease> newestRelease(std::string_view feed)
{
    pugi::xml_document document;
    // No DOCTYPE processing: pugixml never fetches or expands external entities.
    if (!document.load_buffer(feed.data(), feed.size(), pugi::parse_default & ~pugi::parse_doctype))
        return fail(Error { "the update feed is not valid XML" });
    auto channel = document.child("rss").child("channel");
    if (!channel)
        return fail(Error { "the update feed is not an appcast" });

    std::optional<AppcastRelease> newest;
    for (auto item : channel.children("item")) {
        AppcastRelease release;
        release.version = firstOf(item, { "sparkle:shortVersionString", "sparkle:version" }, { "sparkle:shortVersionString", "sparkle:version" });
        if (release.version.empty())
            continue;
        release.link = firstOf(item, { "link", "sparkle:releaseNotesLink" }, { "url" });
        if (!release.link.starts_with("https://"))
            release.link.clear();
        if (!newest || compareVersions(release.version, newest->version) > 0)
            newest = std::move(release);
    }
    if (!newest)
        return fail(Error { "the update feed lists no version" });
    return *newest;
}

}
