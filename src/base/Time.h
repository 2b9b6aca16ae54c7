#pragma once

#include <chrono>
#include <string>

namespace nearkit {

using WallClock = std::chrono::system_clock;
using SteadyClock = std::chrono::steady_clock;

// Seconds since 2001-01-01 00:00:00 UTC, the reference date of stored dates.
inline constexpr double kUnixTimeOf2001 = 978307200.0;
double secondsSince2001(WallClock::time_point time);
WallClock::time_point fromSecondsSince2001(double seconds);

// "2024-05-01T09:30:00Z": UTC, whole seconds.
std::string iso8601(WallClock::time_point time);

// A point in time by which something must be done; waits use it instead of sleeping.
class Deadline {
public:
    explicit Deadline(SteadyClock::duration fromNow) : m_at(SteadyClock::now() + fromNow) { }
    SteadyClock::time_point at() const { return m_at; }
    bool passed() const { return SteadyClock::now() >= m_at; }

private:
    SteadyClock::time_point m_at;
};

}
