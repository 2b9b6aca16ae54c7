#pragma once

#include <string>

namespace nearkit {

// A failure whose description is the exact sentence shown to the user or the AI app.
// Cancellation is a failure of its own kind: it is never shown, only obeyed.
struct Error {
    std::string description;
    bool isCancellation = false;

    static Error cancellation() { return Error { "The operation was cancelled.", true }; }

    friend bool operator==(const Error&, const Error&) = default;
};

}
