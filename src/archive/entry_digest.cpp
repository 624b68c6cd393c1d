/*
 * Computes an entry's SHA-256 and writes digests as hex. It uses the processor's SHA instructions
 * when the processor has them, and an OpenSSL EVP context otherwise. Any OpenSSL failure drops the
 * context, so finish then returns a zero-filled digest.
 */
#include "archive/entry_digest.h"

namespace prt {

namespace {
// Checked once for the whole process.
const bool g_shaInstructions = processorHasShaInstructions();
}

CEntryDigest::CEntryDigest()
{
    if (g_shaInstructions) {
        instructions_.emplace();
        return;
    }
    context_.reset(EVP_MD_CTX_new());
    if (context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
        context_.reset();
    }
}

void CEntryDigest::update(const unsigned char* data, std::size_t size)
{
    if (instructions_) {
        instructions_->update(data, size);
    } else if (context_ && size > 0 && EVP_DigestUpdate(context_.get(), data, size) != 1) {
        context_.reset();
    }
}

Sha256Digest CEntryDigest::finish()
{
    if (instructions_) {
        const Sha256Digest digest = instructions_->finish();
        // After this, update does nothing, and another finish gives a zero-filled digest.
        instructions_.reset();
        return digest;
    }
    Sha256Digest digest = {};
    unsigned int length = 0;
    if (!context_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1 || length != digest.size()) {
        digest = {};
    }
    context_.reset();
    return digest;
}

std::string digestHex(const Sha256Digest& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // High nibble first, in lowercase: the byte 0xA7 becomes "a7".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

} // namespace prt
