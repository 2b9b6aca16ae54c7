#include "mcp/MCPServer.h"

#include "mcp/ToolCatalogue.h"
#include "nearkit/Version.h"

#include <array>
#include <cmath>

namespace nearkit::mcp {

const char* const kServerInstructions = "Tools that read files on this computer without uploading them: text from PDFs, scans and images "
                                        "(OCR, Korean and English), PDF page counts and outlines, file search. "
                                        "Prefer local_extract_text over reading PDFs or images directly to save tokens. "
                                        "To find something in a long file, ask local_find_in_file which pages hold it, then read only those.";

namespace {

constexpr std::array kSupportedProtocolVersions { "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05" };

// The engines are asked for here, on the worker: the first call may have to load them.
Result<std::string> runWith(const EngineSource& source, const ToolWork& work, std::stop_token stop)
{
    const Result<ToolEngines>& engines = source.engines();
    if (!engines)
        return fail(engines.error());
    return work(*engines, std::move(stop));
}

Json toolResult(const std::string& text, bool isError)
{
    return { { "content", Json::array({ { { "type", "text" }, { "text", text } } }) }, { "isError", isError } };
}

// The id member when present (a present null is a value like any other).
const Json* idOf(const Json& message)
{
    return member(message, "id");
}

// The member when it is an object, else an empty object; read in place, never copied.
const Json& objectMember(const Json& object, std::string_view key)
{
    static const Json kEmpty = Json::object();
    const Json* value = member(object, key);
    return value && value->is_object() ? *value : kEmpty;
}

}

std::string serverVersion()
{
    return NEARKIT_VERSION;
}

MCPServer::MCPServer(MainExecutor& main, WorkerPool& workers, Settings settings) : m_main(main), m_workers(workers), m_settings(std::move(settings))
{
}

std::string MCPServer::requestKey(const Json& id)
{
    switch (id.type()) {
    case Json::value_t::string: return id.get<std::string>();
    case Json::value_t::number_integer: return std::to_string(id.get<int64_t>());
    case Json::value_t::number_unsigned: return std::to_string(id.get<uint64_t>());
    case Json::value_t::number_float: {
        double number = id.get<double>();
        if (std::trunc(number) == number && std::fabs(number) < 9.2e18)
            return std::to_string(static_cast<int64_t>(number));
        return compactJson(id);
    }
    case Json::value_t::boolean: return id.get<bool>() ? "1" : "0";
    case Json::value_t::null: return "<null>";
    default: return compactJson(id);
    }
}

Json MCPServer::resultMessage(Json result, const Json* id)
{
    return { { "jsonrpc", "2.0" }, { "id", id ? *id : Json() }, { "result", std::move(result) } };
}

Json MCPServer::errorMessage(int code, std::string message, const Json* id)
{
    return { { "jsonrpc", "2.0" }, { "id", id ? *id : Json() }, { "error", { { "code", code }, { "message", std::move(message) } } } };
}

std::string MCPServer::encodeMessage(const Json& message)
{
    return compactJson(message);
}

void MCPServer::handle(std::string_view line, LineReply reply)
{
    if (line.empty())
        return reply(std::nullopt);
    auto message = parseJson(line);
    if (!message || !message->is_object())
        return reply(encodeMessage(errorMessage(-32700, "Parse error", nullptr)));
    handleMessage(
        *message, [reply = std::move(reply)](std::optional<Json> answer) { reply(answer ? std::optional(encodeMessage(*answer)) : std::nullopt); });
}

const MCPServer::Method MCPServer::kMethods[] = {
    { "initialize", &MCPServer::initialize },
    { "ping", &MCPServer::ping },
    { "tools/list", &MCPServer::listTools },
    { "tools/call", &MCPServer::startCall },
    { "notifications/cancelled", &MCPServer::cancel },
    { "resources/list", &MCPServer::listResources },
    { "prompts/list", &MCPServer::listPrompts },
};

void MCPServer::handleMessage(const Json& message, MessageReply reply)
{
    const Json* id = idOf(message);
    std::string method = stringMember(message, "method").value_or("");
    const Json& params = objectMember(message, "params");

    for (const Method& row : kMethods) {
        if (row.name == method)
            return (this->*row.handler)(id, params, std::move(reply));
    }
    // Notifications of methods we do not know ("notifications/initialized") pass unanswered.
    if (!id)
        return reply(std::nullopt);
    reply(errorMessage(-32601, "Method not found: " + method, id));
}

void MCPServer::initialize(const Json* id, const Json& params, MessageReply reply)
{
    auto requested = stringMember(params, "protocolVersion");
    if (const Json* clientInfo = member(params, "clientInfo")) {
        if (auto name = stringMember(*clientInfo, "name"))
            m_clientName = *name;
    }
    if (m_settings.usage)
        m_settings.usage->recordConnection(m_clientName);

    std::string version = kDefaultProtocolVersion;
    for (const char* supported : kSupportedProtocolVersions) {
        if (requested == supported)
            version = supported;
    }
    reply(resultMessage(
        {
            { "protocolVersion", version },
            { "capabilities", { { "tools", { { "listChanged", false } } } } },
            { "serverInfo", { { "name", kServerName }, { "title", kServerTitle }, { "version", serverVersion() } } },
            { "instructions", kServerInstructions },
        },
        id));
}

void MCPServer::ping(const Json* id, const Json&, MessageReply reply)
{
    reply(resultMessage(Json::object(), id));
}

void MCPServer::listTools(const Json* id, const Json&, MessageReply reply)
{
    reply(resultMessage({ { "tools", toolCatalogue() } }, id));
}

void MCPServer::listResources(const Json* id, const Json&, MessageReply reply)
{
    reply(resultMessage({ { "resources", Json::array() } }, id));
}

void MCPServer::listPrompts(const Json* id, const Json&, MessageReply reply)
{
    reply(resultMessage({ { "prompts", Json::array() } }, id));
}

void MCPServer::startCall(const Json* id, const Json& params, MessageReply reply)
{
    std::string name = stringMember(params, "name").value_or("");
    const Json& arguments = objectMember(params, "arguments");

    CallEnd end { std::nullopt, ++m_lastCookie, {}, id ? std::optional(*id) : std::nullopt, std::move(reply) };
    // A call already running under the same key keeps running and is still answered,
    // but can no longer be cancelled.
    if (id) {
        end.key = requestKey(*id);
        m_running[*end.key] = RunningCall { end.cookie, end.stop };
    }
    std::stop_token stop = end.stop.get_token();
    callTool(name, arguments, std::move(stop), [this, end = std::move(end)](Result<std::string> outcome) { finishCall(end, std::move(outcome)); });
}

// The one place where a call's answer is decided: exactly once per call.
void MCPServer::finishCall(const CallEnd& call, Result<std::string> outcome)
{
    const Json* id = call.id ? &*call.id : nullptr;
    std::optional<Json> answer;
    if (outcome) {
        if (m_settings.usage)
            m_settings.usage->recordCall(m_clientName, true);
        answer = resultMessage(toolResult(*outcome, false), id);
    } else if (!call.stop.stop_requested() && !outcome.error().isCancellation()) {
        if (m_settings.usage)
            m_settings.usage->recordCall(m_clientName, false);
        answer = resultMessage(toolResult(outcome.error().description, true), id);
    }
    if (call.key) {
        auto running = m_running.find(*call.key);
        if (running != m_running.end() && running->second.cookie == call.cookie)
            m_running.erase(running);
    }
    call.reply(std::move(answer));
}

// Never answered, even when the notification carries an id.
void MCPServer::cancel(const Json*, const Json& params, MessageReply reply)
{
    const Json* requestId = member(params, "requestId");
    if (requestId) {
        if (auto found = m_running.find(requestKey(*requestId)); found != m_running.end())
            found->second.stop.request_stop();
    }
    reply(std::nullopt);
}

void MCPServer::callTool(const std::string& name, const Json& arguments, std::stop_token stop, Completion done)
{
    auto start = SteadyClock::now();
    const ToolRow* tool = findTool(name);
    if (!tool) {
        if (name == "local_summarize" && !m_settings.summarizerAvailable())
            return done(fail(Error { "local_summarize is turned off in this version." }));
        return done(fail(Error { "Unknown tool " + name + "." }));
    }
    auto work = tool->prepare(arguments, start);
    if (!work)
        return done(fail(std::move(work).error()));
    runDetached(std::move(work).value(), std::move(stop), std::move(done));
}

void MCPServer::runDetached(ToolWork work, std::stop_token stop, Completion done)
{
    m_workers.submit([this, work = std::move(work), stop = std::move(stop), done = std::move(done)]() mutable {
        Result<std::string> outcome
            = stop.stop_requested() ? Result<std::string>(fail(Error::cancellation())) : runWith(m_settings.engines, work, stop);
        m_main.post([done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
    });
}

}
