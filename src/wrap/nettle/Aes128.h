#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nearkit::nettle {

// AES-128 in ECB mode, as HWP distribution documents use it. Holds the expanded key, which it
// wipes when it goes. Not thread-safe; move-only.
class Aes128 {
public:
    using Key = std::array<uint8_t, 16>;
    static constexpr size_t kBlockBytes = 16;

    explicit Aes128(const Key& key);
    ~Aes128();
    Aes128(Aes128&&) noexcept;
    Aes128& operator=(Aes128&&) noexcept;

    // Each whole 16-byte block of `bytes`, deciphered in place of its own; bytes after the last
    // whole block are left out, since no block cipher gives them back.
    std::string decryptBlocks(std::string_view bytes) const;
    // The inverse: for tests and fuzz seeds that write such documents.
    std::string encryptBlocks(std::string_view bytes) const;

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
};

}
