// The update feed comes from the network: any bytes must give a release or an error, never a
// crash, a hang or a leak, and a found release's link is always an https:// address.
#include "ui/Appcast.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view feed(reinterpret_cast<const char*>(data), size);
    auto release = nearkit::ui::newestRelease(feed);
    if (release) {
        if (release->version.empty() || (!release->link.empty() && !release->link.starts_with("https://")))
            std::abort();
        // Versions from the feed are compared with ours and with each other.
        if (nearkit::ui::compareVersions(release->version, release->version) != 0)
            std::abort();
        (void)nearkit::ui::compareVersions(release->version, "0.1.0");
    }
    return 0;
}
