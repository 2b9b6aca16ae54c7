#include "base/Verify.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define NEARKIT_HAS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NEARKIT_HAS_SANITIZER 1
#endif
#endif
#ifdef NEARKIT_HAS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

namespace nearkit {

namespace {

std::atomic<int> reportChannel { STDERR_FILENO };

}

void verificationFailed(const char* condition, const char* file, int line)
{
    // The one message a silent process still gives: it is about to stop, and an abort with no
    // word of why would cost whoever debugs it far more than the silence is worth.
    ::dprintf(reportChannel.load(), "VERIFY(%s) failed at %s:%d\n", condition, file, line);
    std::abort();
}

void silenceStandardError()
{
    int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    ::dup2(null, STDERR_FILENO);
    ::close(null);
    if (saved >= 0) {
        reportChannel.store(saved);
#ifdef NEARKIT_HAS_SANITIZER
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(saved)));
#endif
    }
}

}
