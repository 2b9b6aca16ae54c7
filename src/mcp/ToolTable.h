#pragma once

#include "base/Json.h"
#include "base/Result.h"
#include "base/Time.h"
#include "mcp/ToolEngines.h"

#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::mcp {

// One argument in a tool's schema.
struct ToolArgument {
    std::string_view name;
    std::string_view type;   // "string" or "integer"
    std::string_view description;
    Json constraints = Json::object();   // further schema members ("enum", "minimum", "maximum")
};

// The work of one call whose arguments were accepted: it runs the tool's engine. Worker thread.
using ToolWork = std::function<Result<std::string>(const ToolEngines&, std::stop_token)>;

// Everything Nearkit knows of one tool, in one row: what the catalogue lists (and the setup
// window names), how its arguments are read and which engine does its work. Adding a tool is
// adding a row to the table and a member to ToolEngines with its engine.
struct ToolRow {
    std::string_view name;
    std::string_view title;
    std::string_view description;             // written for the AI model: when to use the tool
    std::vector<ToolArgument> arguments;      // in the order people read them
    std::vector<std::string_view> required;   // the arguments that must be given
    // Reads the call's arguments on the main thread: the work to run, or the sentence that refuses them.
    std::function<Result<ToolWork>(const Json& arguments, SteadyClock::time_point start)> prepare;
};

// Binds a reader of arguments to the engine it feeds, typed so that the two cannot disagree.
template<typename Request>
auto readsInto(Result<Request> (*read)(const Json& arguments, SteadyClock::time_point start), ToolEngine<Request> ToolEngines::*engine)
{
    return [read, engine](const Json& arguments, SteadyClock::time_point start) -> Result<ToolWork> {
        auto request = TRY(read(arguments, start));
        return ToolWork([engine, request = std::move(request)](
                            const ToolEngines& engines, std::stop_token stop) { return (engines.*engine)(request, std::move(stop)); });
    };
}

// The tools, in the order the catalogue lists them.
std::span<const ToolRow> toolTable();

// The row of `name`, or nothing for a name no tool has.
const ToolRow* findTool(std::string_view name);

}
