#include "base/Time.h"

#include <cmath>
#include <ctime>

namespace nearkit {

namespace {

// The reference date as an exact time point, so that conversions keep the fraction of a second.
constexpr WallClock::time_point kReferenceDate { std::chrono::seconds(static_cast<int64_t>(kUnixTimeOf2001)) };

}

double secondsSince2001(WallClock::time_point time)
{
    return std::chrono::duration<double>(time - kReferenceDate).count();
}

WallClock::time_point fromSecondsSince2001(double seconds)
{
    return kReferenceDate + std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(seconds));
}

std::string iso8601(WallClock::time_point time)
{
    auto seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts {};
    gmtime_r(&t, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

}
