/*
 * Opens an encrypted report in a fixed order. It checks the archive's shape and the NAME.enc
 * entry, reads NAME.esk whole and unwraps the AES key from it with the RSA private key. It then
 * streams NAME.enc through CSealedReader, which takes the first 12 bytes as the nonce, deciphers
 * everything but the last 16 bytes into the plain file, and checks those 16 as the GCM tag in
 * finish(). The in-memory form opens an archive over the given bytes, deciphers into a temporary
 * file, checks the result is a zip archive and reads it back into plainZip.
 */
#include "decrypt/report_decryption.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <vector>

#include "base/scoped_openssl.h"
#include "base/wiped_bytes.h"
#include "decrypt/byte_source.h"
#include "decrypt/text_encoding.h"

namespace prt {

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
// The wrapped key is as long as the RSA modulus: 2 KiB covers 16384-bit keys.
constexpr std::uint64_t kLongestWrappedKey = 2048;
// AES-GCM enciphers at most 2^39 - 256 bits in one message.
constexpr std::uint64_t kLongestSealed = kNonceBytes + ((1ull << 36) - 32) + kTagBytes;

// A not-ok result that carries only why; name and plainZip stay empty.
DecryptedReport failure(const std::string& why)
{
    DecryptedReport result;
    result.why = why;
    return result;
}

// Also true when text equals end; an end longer than text gives false rather than an out-of-range
// compare.
bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// OAEP here uses SHA-256 both as its digest and for MGF1; the key unwraps only when both match how
// it was wrapped.
[[nodiscard]] bool unwrapKey(std::string_view privateKeyPem, const std::string& wrapped, WipedBytes& key)
{
    OpenSslPtr<BIO> pem(BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())));
    OpenSslPtr<EVP_PKEY> privateKey(pem ? PEM_read_bio_PrivateKey(pem.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!privateKey) {
        return false;
    }
    OpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(privateKey.get(), nullptr));
    size_t length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(wrapped.data());
    // This first EVP_PKEY_decrypt has no output buffer and only sets length to an upper bound for
    // the plaintext, the modulus size.
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0
        || EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha256()) <= 0
        || EVP_PKEY_decrypt(context.get(), nullptr, &length, in, wrapped.size()) <= 0) {
        return false;
    }
    // One allocation of the largest size; the key is wiped with it whatever happens.
    key.bytes.assign(length, 0);
    // The second call sets length to what was actually recovered; anything but 32 bytes is not an
    // AES-256 key and is refused.
    if (EVP_PKEY_decrypt(context.get(), key.bytes.data(), &length, in, wrapped.size()) <= 0 || length != kKeyBytes) {
        return false;
    }
    key.bytes.resize(length);
    return true;
}

// Deciphers the pieces of NAME.enc as they come into the plain file: the nonce first, the tag held
// back at the end.
class CSealedReader {
public:
    CSealedReader(const WipedBytes& key, CCreatedFile& plain) : key_(key), plain_(plain) {}

    // Pieces may be any size, even one byte. The loop fills the nonce first, and begin() runs
    // exactly once, when the 12th byte arrives. Example: a first piece of 20 bytes gives 12 bytes
    // to nonce_ and 8 to held_, and nothing is deciphered yet.
    [[nodiscard]] bool add(const char* data, std::size_t count)
    {
        while (nonce_.size() < kNonceBytes && count > 0) {
            nonce_ += *data++;
            --count;
            if (nonce_.size() == kNonceBytes && !begin()) {
                return false;
            }
        }
        // The last 16 bytes seen may be the tag: they are deciphered only once more follows.
        held_.append(data, count);
        if (held_.size() > kTagBytes) {
            // Example: with 40 bytes held, 24 are deciphered and 16 stay, so when the data ends
            // held_ is exactly its last 16 bytes, the tag.
            const std::size_t ready = held_.size() - kTagBytes;
            if (!decipher(held_.data(), ready)) {
                return false;
            }
            held_.erase(0, ready);
        }
        return true;
    }

    // No context means fewer than 12 bytes ever came. GCM writes nothing at the final step, so
    // success here rests only on the tag check.
    [[nodiscard]] bool finish()
    {
        if (!context_ || held_.size() != kTagBytes) {
            return false;
        }
        int length = 0;
        unsigned char rest[16];
        return EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), held_.data()) == 1
            && EVP_DecryptFinal_ex(context_.get(), rest, &length) == 1 && length == 0;
    }

    bool writeFailed() const { return writeFailed_; }

private:
    // The nonce length must be set after the cipher is chosen and before the key and nonce are
    // given, hence the two init calls.
    [[nodiscard]] bool begin()
    {
        context_.reset(EVP_CIPHER_CTX_new());
        return context_ && EVP_DecryptInit_ex(context_.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
            && EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) == 1
            && EVP_DecryptInit_ex(context_.get(), nullptr, nullptr, key_.bytes.data(),
                   reinterpret_cast<const unsigned char*>(nonce_.data())) == 1;
    }

    [[nodiscard]] bool decipher(const char* data, std::size_t count)
    {
        out_.resize(count);
        int length = 0;
        if (EVP_DecryptUpdate(context_.get(), out_.data(), &length, reinterpret_cast<const unsigned char*>(data),
                static_cast<int>(count)) != 1) {
            return false;
        }
        // The failure is recorded so that decryptReport can tell a write failure from a damaged
        // report; returning false also stops the archive's read.
        writeFailed_ = !plain_.write(out_.data(), static_cast<std::size_t>(length));
        return !writeFailed_;
    }

    const WipedBytes& key_;
    CCreatedFile& plain_;
    std::string nonce_;
    std::string held_;
    std::vector<unsigned char> out_;
    bool writeFailed_ = false;
    OpenSslPtr<EVP_CIPHER_CTX> context_;
};

} // namespace

// NAME.enc must come first, and both names must be the same length with the same text before their
// four-character suffix, for example "r.zip.enc" and "r.zip.esk".
bool isEncryptedReport(const CZipReader& archive)
{
    const auto& entries = archive.entries();
    return entries.size() == 2 && endsWith(entries[0].name, ".enc") && endsWith(entries[1].name, ".esk")
        && entries[0].name.compare(0, entries[0].name.size() - 4, entries[1].name, 0, entries[1].name.size() - 4) == 0
        && entries[0].name.size() == entries[1].name.size();
}

DecryptedReport decryptReport(CZipReader& encrypted, std::string_view privateKeyPem, CCreatedFile& plain)
{
    if (!isEncryptedReport(encrypted)) {
        return failure("the report does not hold the two entries NAME.enc and NAME.esk of an encrypted report");
    }
    // A copy: the entry's name and size are still needed after later reads of the archive.
    const ZipDirectoryEntry sealedEntry = encrypted.entries()[0];
    const std::string sealedName = printable(sealedEntry.name);
    // Method 0 is a stored entry; checked before the key is unwrapped, so nothing is deciphered or
    // inflated for a refused report.
    if (sealedEntry.method != 0) {
        // Ciphertext does not shrink: a compressed one was made to grow when inflated.
        return failure("the encrypted data (" + sealedName + ") is compressed, which the tool never does: the report is"
            " damaged or was made to look like one");
    }
    // 28 bytes is the shortest possible: a nonce and a tag around empty ciphertext.
    if (sealedEntry.size < kNonceBytes + kTagBytes) {
        return failure("the encrypted data (" + sealedName + ") is too short: the report is damaged");
    }
    if (sealedEntry.size > kLongestSealed) {
        return failure("the encrypted data (" + sealedName + ") is longer than one AES-GCM message can be: the report is"
            " damaged");
    }
    std::string wrapped;
    const EntryRead wrappedRead = encrypted.readWhole(1, wrapped, kLongestWrappedKey);
    if (!wrappedRead.ok) {
        return failure("the encrypted key (" + printable(encrypted.entries()[1].name) + ") cannot be read: "
            + wrappedRead.why);
    }
    WipedBytes key(0);
    if (!unwrapKey(privateKeyPem, wrapped, key)) {
        return failure("the private key does not open this report (wrong key, or not an RSA private key in PEM form)");
    }
    DecryptedReport result;
    // NAME is the entry's name without ".enc".
    result.name = sealedEntry.name.substr(0, sealedEntry.name.size() - 4);
    CSealedReader sealed(key, plain);
    // The read stops when add returns false. An unstopped failure is the archive's own; a stop
    // means either a write or a decipher failure, sorted out below.
    const EntryRead sealedRead = encrypted.read(0, [&](const char* data, std::size_t count) { return sealed.add(data, count); });
    if (!sealedRead.ok && !sealedRead.stopped) {
        return failure("the encrypted data (" + sealedName + ") cannot be read: " + sealedRead.why);
    }
    // Checked before the tag, so a full disk is reported as such rather than as a changed report.
    if (sealed.writeFailed()) {
        return failure("the decrypted report cannot be written to " + utf8OfPath(plain.path()));
    }
    // Covers a read stopped by a decipher failure as well as a tag that does not match.
    if (!sealedRead.ok || !sealed.finish()) {
        return failure("the encrypted data does not verify: the report is damaged or was changed");
    }
    result.ok = true;
    return result;
}

DecryptedReport decryptReport(const std::string& encryptedReport, std::string_view privateKeyPem)
{
    CMemorySource source(encryptedReport);
    CZipReader archive;
    std::string why;
    if (!archive.open(source, why)) {
        return failure("the report is not a readable zip archive: " + why);
    }
    const auto plain = CCreatedFile::createTemporary(temporaryFolder());
    if (!plain) {
        return failure("no temporary file can be made for the decrypted report");
    }
    DecryptedReport result = decryptReport(archive, privateKeyPem, *plain);
    CZipReader plainArchive;
    // plainArchive is opened only to prove the deciphered bytes form a zip archive; it is not
    // kept.
    if (result.ok && !plainArchive.open(*plain, why)) {
        return failure("the decrypted report is not a zip archive (" + why + ")");
    }
    // In a 32-bit build the file's 64-bit size may exceed what a std::string can hold.
    if (result.ok && plain->size() > result.plainZip.max_size()) {
        return failure("the decrypted report is larger than this build can hold in memory");
    }
    if (result.ok) {
        result.plainZip.resize(static_cast<std::size_t>(plain->size()));
        if (!plain->readAt(0, result.plainZip.data(), result.plainZip.size())) {
            return failure("the decrypted report cannot be read back");
        }
    }
    return result;
}

} // namespace prt
