#include "base/Verify.h"

#include <cstdio>
#include <cstdlib>

namespace nearkit {

void verificationFailed(const char* condition, const char* file, int line)
{
    // stderr is the only channel left: the process is about to stop, and an abort with no word
    // of why would cost whoever debugs it far more than the rule of a silent server saves.
    std::fprintf(stderr, "VERIFY(%s) failed at %s:%d\n", condition, file, line);
    std::abort();
}

}
