#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

namespace nearkit::ui {

// One release announced by the update feed (an RSS "appcast" with one item per version).
struct AppcastRelease {
    std::string version;
    std::string link;   // the release's page; only https:// addresses are kept, else empty

    friend bool operator==(const AppcastRelease&, const AppcastRelease&) = default;
};

// The newest release the feed lists. Fails when the feed is not an appcast or names no version.
// The feed comes from the network: nothing in it is trusted beyond being text.
Result<AppcastRelease> newestRelease(std::string_view feed);

// Dotted versions compared part by part, numbers as numbers ("1.10" after "1.9"), other text
// as text; a missing part counts as less ("1.2" before "1.2.1"). Negative, 0 or positive.
int compareVersions(std::string_view left, std::string_view right);

}
