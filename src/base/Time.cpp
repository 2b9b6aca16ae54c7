#include "base/Time.h"

#include <cmath>
#include <ctime>

namespace nearkit {

double secondsSince2001(WallClock::time_point time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count() - kUnixTimeOf2001;
}

WallClock::time_point fromSecondsSince2001(double seconds)
{
    auto sinceEpoch = std::chrono::duration<double>(seconds + kUnixTimeOf2001);
    return WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(sinceEpoch));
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
