#pragma once

#include "base/Json.h"
#include "base/MainExecutor.h"
#include "base/Result.h"
#include "base/WorkerPool.h"
#include "mcp/ReplyOnce.h"
#include "mcp/ToolEngines.h"
#include "mcp/ToolTable.h"
#include "mcp/UsageRecorder.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace nearkit::mcp {

inline constexpr const char* kServerName = "tarsel-nearkit";
inline constexpr const char* kServerTitle = "Tarsel Nearkit";
inline constexpr const char* kDefaultProtocolVersion = "2025-06-18";
extern const char* const kServerInstructions;

std::string serverVersion();

// The JSON-RPC dispatcher and the tool-call machinery of server mode. Confined to the main
// executor's thread: every member function runs there, and so does every reply. Blocking tool
// work runs on the worker pool and comes back through the main executor.
class MCPServer {
public:
    struct Settings {
        std::function<bool()> summarizerAvailable = [] { return false; };
        UsageRecorder* usage = nullptr;   // nothing recorded when absent
        EngineSource engines;
    };

    MCPServer(MainExecutor& main, WorkerPool& workers, Settings settings);
    MCPServer(const MCPServer&) = delete;
    MCPServer& operator=(const MCPServer&) = delete;

    // Answers exactly once per line or message: with the answer, or with nothing when there is
    // none. Immediately for most methods, later for tool calls.
    using LineReply = ReplyOnce<std::string>;
    using MessageReply = ReplyOnce<Json>;

    void handle(std::string_view line, LineReply reply);
    void handleMessage(const Json& message, MessageReply reply);

    const std::string& clientName() const { return m_clientName; }
    size_t runningCalls() const { return m_running.size(); }

    // The id as text, so that a cancellation's id matches its call's: 7 and "7" both give "7".
    static std::string requestKey(const Json& id);
    static Json resultMessage(Json result, const Json* id);
    static Json errorMessage(int code, std::string message, const Json* id);
    static std::string encodeMessage(const Json& message);

private:
    // A call that can be cancelled through its request's key. The cookie tells it apart from a
    // later call that reused the same id, so that the older call, ending, leaves the newer one
    // where a cancellation finds it.
    struct RunningCall {
        uint64_t cookie = 0;
        std::stop_source stop;
    };
    // What a call needs at its end, to answer and to leave `m_running`.
    struct CallEnd {
        std::optional<std::string> key;
        uint64_t cookie = 0;
        std::stop_source stop;
        std::optional<Json> id;
        MessageReply reply;
    };
    using Completion = std::function<void(Result<std::string>)>;

    // The JSON-RPC methods: each a row of kMethods, with the handler that answers it.
    using MethodHandler = void (MCPServer::*)(const Json* id, const Json& params, MessageReply reply);
    struct Method {
        std::string_view name;
        MethodHandler handler;
    };
    static const Method kMethods[];

    void initialize(const Json* id, const Json& params, MessageReply reply);
    void ping(const Json* id, const Json& params, MessageReply reply);
    void listTools(const Json* id, const Json& params, MessageReply reply);
    void startCall(const Json* id, const Json& params, MessageReply reply);
    void cancel(const Json* id, const Json& params, MessageReply reply);
    void listResources(const Json* id, const Json& params, MessageReply reply);
    void listPrompts(const Json* id, const Json& params, MessageReply reply);
    void finishCall(const CallEnd& call, Result<std::string> outcome);
    void callTool(const std::string& name, const Json& arguments, std::stop_token stop, Completion done);

    // Runs `work` with the engines on the worker pool and hands its outcome to `done` on the main
    // thread. Work whose call was cancelled before it started never runs.
    void runDetached(ToolWork work, std::stop_token stop, Completion done);

    MainExecutor& m_main;
    WorkerPool& m_workers;
    Settings m_settings;
    std::string m_clientName = "unknown";
    std::map<std::string, RunningCall> m_running;
    uint64_t m_lastCookie = 0;
};

}
