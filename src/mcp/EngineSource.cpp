#include "mcp/ToolEngines.h"

#include <mutex>

namespace nearkit::mcp {

struct EngineSource::State {
    std::function<Result<ToolEngines>()> load;
    std::once_flag loaded;
    std::optional<Result<ToolEngines>> engines;
};

EngineSource::EngineSource(ToolEngines engines) : m_state(std::make_shared<State>())
{
    std::call_once(m_state->loaded, [&] { m_state->engines.emplace(std::move(engines)); });
}

EngineSource EngineSource::loadedAtFirstUse(std::function<Result<ToolEngines>()> load)
{
    auto state = std::make_shared<State>();
    state->load = std::move(load);
    return EngineSource(std::move(state));
}

const Result<ToolEngines>& EngineSource::engines() const
{
    std::call_once(m_state->loaded, [&] { m_state->engines.emplace(m_state->load()); });
    return *m_state->engines;
}

}
