#include "wrap/curl/HttpClient.h"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <memory>
#include <mutex>

namespace nearkit::curl {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct PartDeleter {
    void operator()(char* part) const { curl_free(part); }
};
using Part = std::unique_ptr<char, PartDeleter>;

Part urlPart(CURLU* url, CURLUPart which)
{
    char* part = nullptr;
    if (curl_url_get(url, which, &part, CURLU_DEFAULT_SCHEME) != CURLUE_OK)
        return nullptr;
    return Part(part);
}

bool isLoopbackHost(std::string host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "::1")
        return true;
    // A whole IPv4 address in 127.0.0.0/8, not a name such as 127.0.0.1.example.org.
    in_addr address {};
    return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
    std::string bytes;
    size_t limit = 0;
    bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* context)
{
    auto& body = *static_cast<Body*>(context);
    size_t length = size * count;
    if (body.bytes.size() + length > body.limit) {
        body.tooLarge = true;
        return 0;   // makes curl stop with CURLE_WRITE_ERROR
    }
    body.bytes.append(data, length);
    return length;
}

}

bool isAllowedUrl(const std::string& url)
{
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    auto scheme = urlPart(handle.get(), CURLUPART_SCHEME);
    auto host = urlPart(handle.get(), CURLUPART_HOST);
    if (!scheme || !host)
        return false;
    std::string schemeText(scheme.get());
    return schemeText == "https" || (schemeText == "http" && isLoopbackHost(host.get()));
}

Result<std::string> httpGet(const std::string& url, const HttpGetOptions& options)
{
    if (!isAllowedUrl(url))
        return fail(Error { "the address is not an HTTPS address" });
    initialiseOnce();
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return fail(Error { "the network library could not start" });

    Body body;
    body.limit = options.maximumBytes;
    CURL* easy = handle.get();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(options.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Nearkit update check");

    CURLcode code = curl_easy_perform(easy);
    if (body.tooLarge)
        return fail(Error { "the server sent too much data" });
    if (code != CURLE_OK)
        return fail(Error { curl_easy_strerror(code) });
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        return fail(Error { "the server answered with status " + std::to_string(status) });
    return std::move(body.bytes);
}

}
