#pragma once

#include "base/Json.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <map>

namespace nearkit::test {

// A server with its own home folder, driven through its standard input and output.
class Server {
public:
    // `environment` is set over the home folder's variables.
    explicit Server(const TempFolder& home, std::map<std::string, std::string> environment = {})
        : m_process({ nearkitExecutable(), "--mcp" }, withHome(home, std::move(environment)))
    {
        call(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","clientInfo":{"name":"e2e"}}})");
    }

    Json call(const std::string& line, std::chrono::milliseconds timeout = 60s)
    {
        EXPECT_TRUE(m_process.write(line + "\n"));
        return answer(timeout);
    }

    // The next answer line, for callers that sent several requests before reading.
    Json answer(std::chrono::milliseconds timeout = 60s)
    {
        auto line = m_process.readLine(timeout);
        EXPECT_TRUE(line);
        return parseJson(line.value_or("{}")).value_or(Json());
    }

    static std::string toolRequest(const std::string& name, const Json& arguments, int id = 1)
    {
        return compactJson({ { "jsonrpc", "2.0" }, { "id", id }, { "method", "tools/call" }, { "params", { { "name", name }, { "arguments", arguments } } } });
    }

    // The text and error flag of a tool call's result.
    static std::pair<std::string, bool> toolResult(const Json& answer)
    {
        const Json& result = answer["result"];
        return { result["content"][0]["text"].get<std::string>(), result["isError"].get<bool>() };
    }

    std::pair<std::string, bool> tool(const std::string& name, const Json& arguments, int id = 1)
    {
        return toolResult(call(toolRequest(name, arguments, id)));
    }

    ChildProcess& process() { return m_process; }

private:
    static std::map<std::string, std::string> withHome(const TempFolder& home, std::map<std::string, std::string> environment)
    {
        environment.insert({ { "HOME", home.path() }, { "XDG_CONFIG_HOME", home.file(".config") }, { "XDG_CACHE_HOME", home.file(".cache") } });
        return environment;
    }

    ChildProcess m_process;
};

}
