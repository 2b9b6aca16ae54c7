#include "wrap/nettle/Aes128.h"

#include <nettle/aes.h>

#include <cstring>

namespace nearkit::nettle {

struct Aes128::Keys {
    aes128_ctx encrypt;
    aes128_ctx decrypt;

    ~Keys()
    {
        // Through a volatile pointer, so that the wipe of memory about to be freed is not optimised away.
        volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(this);
        for (size_t i = 0; i < sizeof(*this); ++i)
            bytes[i] = 0;
    }
};

Aes128::Aes128(const Key& key) : m_keys(std::make_unique<Keys>())
{
    aes128_set_encrypt_key(&m_keys->encrypt, key.data());
    aes128_set_decrypt_key(&m_keys->decrypt, key.data());
}

Aes128::~Aes128() = default;
Aes128::Aes128(Aes128&&) noexcept = default;
Aes128& Aes128::operator=(Aes128&&) noexcept = default;

std::string Aes128::decryptBlocks(std::string_view bytes) const
{
    std::string out(bytes.size() / kBlockBytes * kBlockBytes, '\0');
    aes128_decrypt(&m_keys->decrypt, out.size(), reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint8_t*>(bytes.data()));
    return out;
}

std::string Aes128::encryptBlocks(std::string_view bytes) const
{
    std::string out(bytes.size() / kBlockBytes * kBlockBytes, '\0');
    aes128_encrypt(&m_keys->encrypt, out.size(), reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint8_t*>(bytes.data()));
    return out;
}

}
