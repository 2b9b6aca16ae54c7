#pragma once

#include "base/Result.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace nearkit::curl {

struct HttpGetOptions {
    std::chrono::milliseconds timeout { 15000 };
    size_t maximumBytes = 1 << 20;
};

// Whether a feed address may be fetched at all: HTTPS anywhere, plain HTTP only to this
// machine (127.0.0.0/8, ::1, localhost), where nobody on the network can change the answer.
bool isAllowedUrl(const std::string& url);

// GETs `url` and returns the body of a 2xx answer. Blocks; safe on any thread. Redirects are
// followed only to HTTPS addresses. Errors carry a short English reason (no URL, no secrets).
Result<std::string> httpGet(const std::string& url, const HttpGetOptions& options = {});

}
