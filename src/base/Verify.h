#pragma once

// Checks that stay on in every build: a broken invariant stops the process loudly instead of
// running on into undefined behaviour.
namespace nearkit {
[[noreturn]] void verificationFailed(const char* condition, const char* file, int line);
}

#define VERIFY(condition) \
    ((condition) ? static_cast<void>(0) : ::nearkit::verificationFailed(#condition, __FILE__, __LINE__))
