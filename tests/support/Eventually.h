#pragma once

#include "base/Time.h"

#include <chrono>
#include <functional>
#include <thread>

namespace nearkit::test {

// Waits for an event the test cannot be told of directly, looking every few milliseconds until
// `done` holds. `patience` only ends a test whose event never comes: it is no measure of speed,
// and a loaded machine never reaches it.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds patience = std::chrono::seconds(120))
{
    Deadline deadline(patience);
    while (!deadline.passed()) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

}
