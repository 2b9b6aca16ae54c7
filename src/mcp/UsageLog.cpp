#include "mcp/UsageLog.h"

#include "base/Json.h"

#include <cmath>

namespace nearkit::mcp {

namespace {

std::optional<int64_t> storedInteger(const Json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<int64_t>();
    if (value->is_number_unsigned()) {
        uint64_t number = value->get<uint64_t>();
        return number <= uint64_t(INT64_MAX) ? std::optional<int64_t>(int64_t(number)) : std::nullopt;
    }
    double number = value->get<double>();
    if (std::trunc(number) != number || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return static_cast<int64_t>(number);
}

}

UsageLog::Map UsageLog::decode(std::string_view data)
{
    auto parsed = parseJson(data);
    if (!parsed || !parsed->is_object())
        return {};
    Map map;
    for (const auto& [client, stored] : parsed->items()) {
        const Json* lastSeen = member(stored, "lastSeen");
        auto calls = storedInteger(member(stored, "calls"));
        auto errors = storedInteger(member(stored, "errors"));
        if (!lastSeen || !lastSeen->is_number() || !calls || !errors)
            return {};
        map[client] = Entry { fromSecondsSince2001(lastSeen->get<double>()), *calls, *errors };
    }
    return map;
}

std::string UsageLog::encode(const Map& map)
{
    Json stored = Json::object();
    for (const auto& [client, entry] : map)
        stored[client] = { { "lastSeen", secondsSince2001(entry.lastSeen) }, { "calls", entry.calls }, { "errors", entry.errors } };
    return compactJson(stored);
}

UsageLog::Map UsageLog::entries()
{
    auto data = m_defaults.data(kDefaultsKey);
    return data ? decode(*data) : Map {};
}

Status<> UsageLog::recordConnection(const std::string& client)
{
    return add({ { client, Entry { m_now(), 0, 0 } } });
}

Status<> UsageLog::recordCall(const std::string& client, bool ok)
{
    return add({ { client, Entry { m_now(), 1, ok ? 0 : 1 } } });
}

Status<> UsageLog::add(const Map& counts)
{
    if (counts.empty())
        return Ok {};
    return m_defaults.updateData(kDefaultsKey, [&](std::optional<std::string> current) -> std::optional<std::string> {
        Map map = current ? decode(*current) : Map {};
        for (const auto& [client, count] : counts) {
            auto [position, inserted] = map.try_emplace(client, Entry { count.lastSeen, 0, 0 });
            Entry& entry = position->second;
            entry.lastSeen = count.lastSeen;
            entry.calls += count.calls;
            entry.errors += count.errors;
        }
        return encode(map);
    });
}

}
