#pragma once

// Checks that stay on in every build: a broken invariant stops the process loudly instead of
// running on into undefined behaviour.
namespace nearkit {
[[noreturn]] void verificationFailed(const char* condition, const char* file, int line);

// Points standard error at the null device for good: C libraries print their complaints about
// damaged files there on their own, and a server's standard error must stay silent. The report
// of a failed VERIFY, and a sanitizer's, still reach the stream that standard error was.
void silenceStandardError();
}

#define VERIFY(condition) ((condition) ? static_cast<void>(0) : ::nearkit::verificationFailed(#condition, __FILE__, __LINE__))
