#pragma once

#include "base/Error.h"
#include "base/Verify.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace nearkit {

template<typename E>
struct ErrorValue {
    E error;
};

// Wraps an error so that it converts into any Result<T, E>: `return fail(Error { "…" });`.
template<typename E>
ErrorValue<std::decay_t<E>> fail(E&& error)
{
    return { std::forward<E>(error) };
}

// A value or an error. Errors are values in Nearkit: nothing that can fail throws across a module boundary.
template<typename T, typename E = Error>
class [[nodiscard]] Result {
public:
    using ValueType = T;
    using ErrorType = E;

    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) { }
    template<typename F>
    requires std::is_constructible_v<E, F&&> Result(ErrorValue<F> failure) : m_state(std::in_place_index<1>, E(std::move(failure.error))) { }

    bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() &
    {
        VERIFY(hasValue());
        return std::get<0>(m_state);
    }
    const T& value() const&
    {
        VERIFY(hasValue());
        return std::get<0>(m_state);
    }
    T&& value() &&
    {
        VERIFY(hasValue());
        return std::get<0>(std::move(m_state));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const&
    {
        VERIFY(!hasValue());
        return std::get<1>(m_state);
    }
    E&& error() &&
    {
        VERIFY(!hasValue());
        return std::get<1>(std::move(m_state));
    }

    T valueOr(T fallback) const& { return hasValue() ? value() : std::move(fallback); }

    // Transforms the value, passing an error on unchanged.
    template<typename F>
    auto map(F&& f) && -> Result<std::invoke_result_t<F, T&&>, E>
    {
        if (!hasValue())
            return ErrorValue<E> { std::move(*this).error() };
        return std::forward<F>(f)(std::move(*this).value());
    }

    // Transforms the error, passing a value on unchanged.
    template<typename F>
    auto mapError(F&& f) && -> Result<T, std::invoke_result_t<F, E&&>>
    {
        using NewError = std::invoke_result_t<F, E&&>;
        if (hasValue())
            return std::move(*this).value();
        return ErrorValue<NewError> { std::forward<F>(f)(std::move(*this).error()) };
    }

private:
    std::variant<T, E> m_state;
};

// A Result without a value: success, or an error.
struct Ok { };
template<typename E = Error>
using Status = Result<Ok, E>;

}

// Evaluates a Result; on error returns that error from the enclosing function, otherwise yields
// the value. Needs GNU statement expressions (GCC and clang both have them).
#define TRY(expression)                                                                                                                              \
    ({                                                                                                                                               \
        auto&& nearkitTryResult = (expression);                                                                                                      \
        if (!nearkitTryResult)                                                                                                                       \
            return ::nearkit::fail(std::move(nearkitTryResult).error());                                                                             \
        std::move(nearkitTryResult).value();                                                                                                         \
    })
