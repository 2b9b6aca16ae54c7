#pragma once

#include <string>

namespace nearkit::icu {

// "10 minutes ago", "3 days ago": how long ago something happened, in the largest unit that
// fits (seconds up to years), in the long style of `language` (a BCP 47 tag such as "en" or
// "ko"). `secondsAgo` is positive for the past.
std::string relativeTimeText(double secondsAgo, const std::string& language);

}
