/*
 * Computes SHA-256 over data given in pieces through OpenSSL's EVP interface, and formats bytes
 * and CRC-32 values as hex. The OpenSSL context lives behind State so the header needs no OpenSSL
 * types. ok is set only when the context was made and initialised, is cleared by any failed
 * update, and is cleared by digest(), so a hash is finished at most once and a later hex() is
 * empty.
 */
#include "decrypt/entry_digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>

#include "base/scoped_openssl.h"

namespace prt {

struct CSha256::State {
    OpenSslPtr<EVP_MD_CTX> context{EVP_MD_CTX_new()};
    bool ok = false;
};

CSha256::CSha256() : state_(std::make_unique<State>())
{
    state_->ok = state_->context && EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) == 1;
}

CSha256::~CSha256() = default;

void CSha256::add(const char* data, std::size_t count)
{
    state_->ok = state_->ok && EVP_DigestUpdate(state_->context.get(), data, count) == 1;
}

std::array<unsigned char, 32> CSha256::digest()
{
    std::array<unsigned char, 32> digest = {};
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A length other than 32 leaves the digest all zeros, the same as a failed hash.
    if (state_->ok && EVP_DigestFinal_ex(state_->context.get(), out, &length) == 1 && length == digest.size()) {
        std::copy(out, out + length, digest.begin());
    }
    // A finalised context takes no more data, so ok is cleared whether or not this call succeeded.
    state_->ok = false;
    return digest;
}

std::string CSha256::hex()
{
    // Empty when an update already failed or the digest was taken; if only the final step fails
    // here, hex() gives 64 zeros.
    if (!state_->ok) {
        return {};
    }
    const std::array<unsigned char, 32> bytes = digest();
    return hexOf(bytes.data(), bytes.size());
}

std::string hexOf(const unsigned char* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        // The high nibble comes first: the byte 0xA7 gives "a7".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0xF];
    }
    return hex;
}

std::string crcHex(unsigned long crc)
{
    char text[9];
    // The mask keeps a wider unsigned long to 8 digits, and %08lx pads: 0x1F gives "0000001f".
    std::snprintf(text, sizeof(text), "%08lx", crc & 0xFFFFFFFFul);
    return text;
}

} // namespace prt
