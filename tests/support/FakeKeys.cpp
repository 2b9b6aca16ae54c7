#include "support/FakeKeys.h"

namespace nearkit::test {

FakeKey fakeKey(std::string_view label, std::string_view marker, std::string_view headers)
{
    // Base64 letters in a fixed, obviously made-up pattern, 64 to a line as PEM writes them.
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    FakeKey key;
    key.text = "-----BEGIN " + std::string(label) + "-----\n" + std::string(headers);
    for (size_t line = 0; line < 6; ++line) {
        std::string body = "Fake" + std::string(marker);
        for (size_t k = 0; body.size() < 64; ++k)
            body += kAlphabet[(line * 7 + k * 13) % kAlphabet.size()];
        key.text += body + "\n";
        key.lines.push_back(std::move(body));
    }
    key.text += "-----END " + std::string(label) + "-----\n";
    return key;
}

}
