// A configuration file of JSON with comments as we edit it for registration: whatever reads as
// JSON with comments must come out of adding and of removing our entry holding the values it
// should, with every comment outside the entry kept in order.
#include "setup/Jsonc.h"
#include "setup/JsoncEdit.h"

#include <cstdlib>
#include <string_view>

using namespace nearkit;

namespace {

constexpr std::string_view kParent = "servers";
constexpr std::string_view kKey = "tarsel-nearkit";

// Comments inside the old entry go with it; every other one must stay.
bool keepsComments(std::string_view before, std::string_view after)
{
    auto kept = jsonc::comments(after);
    size_t next = 0;
    for (const auto& comment : jsonc::comments(before)) {
        while (next < kept.size() && kept[next] != comment)
            ++next;
        if (next == kept.size())
            return false;
        ++next;
    }
    return true;
}

bool holdsOurEntry(const Json& config)
{
    const Json* servers = member(config, kParent);
    return servers && member(*servers, kKey);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto strict = parseStrictJson(text);
    auto config = jsonc::parse(text);
    if (strict && config != strict)
        std::abort();   // strict JSON is JSON with comments, read the same
    if (!config || !config->is_object()) {
        if (!text.empty() && (jsonc::withMember(text, kParent, kKey, "x") || jsonc::withoutMember(text, kParent, kKey)))
            std::abort();   // refused input is never edited
        return 0;
    }

    const jsonc::OrderedJson entry = { { "command", "/usr/bin/nearkit" }, { "args", { "--mcp" } } };
    auto added = jsonc::withMember(text, kParent, kKey, entry);
    auto reread = added ? jsonc::parse(*added) : std::nullopt;
    if (!reread)
        std::abort();
    Json expected = *config;
    if (!expected[std::string(kParent)].is_object())
        expected[std::string(kParent)] = Json::object();
    expected[std::string(kParent)][std::string(kKey)] = Json::parse(entry.dump());
    if (*reread != expected)
        std::abort();
    // Replacing an entry drops the comments inside the old one; otherwise all stay.
    if (!holdsOurEntry(*config) && !keepsComments(text, *added))
        std::abort();

    auto removed = jsonc::withoutMember(*added, kParent, kKey);
    auto afterRemoval = removed ? jsonc::parse(*removed) : std::nullopt;
    if (!afterRemoval)
        std::abort();
    expected[std::string(kParent)].erase(std::string(kKey));
    if (*afterRemoval != expected || !keepsComments(*added, *removed))
        std::abort();
    return 0;
}
