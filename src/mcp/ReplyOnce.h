#pragma once

#include "base/Verify.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace nearkit::mcp {

// The answer to one request: given exactly once, with a value or with nothing (a notification,
// a cancelled call). Copies share the one answer, so that it can travel through callbacks that
// must be copyable; whichever copy answers, a second answer from any of them is a bug that
// stops the process in every build. So is the last copy going without an answer: the request
// would never count as finished, and the end of input would wait for it in vain.
template<typename T>
class ReplyOnce {
public:
    using Callback = std::function<void(std::optional<T>)>;

    template<typename F>
    requires(!std::is_same_v<std::decay_t<F>, ReplyOnce> && std::is_invocable_v<F&, std::optional<T>>) ReplyOnce(F callback)
        : m_state(std::make_shared<State>(Callback(std::move(callback))))
    {
    }

    void operator()(std::optional<T> answer) const
    {
        VERIFY(!m_state->answered);
        m_state->answered = true;
        Callback callback = std::exchange(m_state->callback, nullptr);
        callback(std::move(answer));
    }

private:
    struct State {
        explicit State(Callback c) : callback(std::move(c)) { }
        ~State() { VERIFY(answered); }
        Callback callback;
        bool answered = false;
    };
    std::shared_ptr<State> m_state;
};

}
