#include "mcp/ToolCatalogue.h"

#include "mcp/ToolTable.h"

namespace nearkit::mcp {

namespace {

Json schema(const ToolRow& tool)
{
    Json properties = Json::object();
    for (const ToolArgument& argument : tool.arguments) {
        Json property = argument.constraints;
        property["type"] = argument.type;
        property["description"] = argument.description;
        properties[std::string(argument.name)] = std::move(property);
    }
    return { { "type", "object" }, { "properties", std::move(properties) }, { "required", tool.required } };
}

}

Json toolCatalogue()
{
    Json tools = Json::array();
    for (const ToolRow& tool : toolTable()) {
        tools.push_back({
            { "name", tool.name },
            { "title", tool.title },
            { "description", tool.description },
            { "inputSchema", schema(tool) },
            { "annotations", { { "readOnlyHint", true }, { "openWorldHint", false } } },
        });
    }
    return tools;
}

}
