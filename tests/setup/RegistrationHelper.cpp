// A separate process that registers Nearkit in one configuration file, for the tests that need
// one: two registrations at the same moment, a full disk, another user, and the stand-in
// `claude` tools that write their entry the way we do.
//   RegistrationHelper <config path> <executable> [<file size limit in bytes>]
// Prints the failure's sentence and exits 1 when the registration fails.
#include "setup/ClientSetup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <config path> <executable> [<file size limit>]\n", argv[0]);
        return 2;
    }
    if (argc == 4) {
        // A full disk as the writer sees it: writes beyond the limit fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        rlim_t limit = std::strtoull(argv[3], nullptr, 10);
        rlimit fileSize { limit, limit };
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            return 2;
    }
    auto written = nearkit::ClientSetup::writeConfig(argv[1], argv[2]);
    if (!written) {
        std::printf("%s\n", written.error().description().c_str());
        return 1;
    }
    return 0;
}
