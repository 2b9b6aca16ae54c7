#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nearkit::test {

// Made-up private keys: the armour of a real format around lines of base64 that are no key at
// all. Every body line holds `marker`, a word a test can search for inside the key.
struct FakeKey {
    std::string text;                 // the whole file
    std::vector<std::string> lines;   // the body lines, none of which may ever reach an answer
};

// `label` as in "-----BEGIN <label>-----": "OPENSSH PRIVATE KEY", "RSA PRIVATE KEY", "PGP PRIVATE KEY BLOCK", …
// `headers` are put between the armour and the body ("Proc-Type: 4,ENCRYPTED\n").
FakeKey fakeKey(std::string_view label, std::string_view marker, std::string_view headers = {});

}
