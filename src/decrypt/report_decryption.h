#pragma once

#include <string>
#include <string_view>

#include "decrypt/file_access.h"
#include "decrypt/zip_entries.h"

namespace prt {

// Opening an encrypted problem report: a zip archive of exactly two entries, NAME.enc (12-byte
// nonce, AES-256-GCM ciphertext of the plain report, 16-byte tag), stored as it is, and NAME.esk
// (the AES key encrypted with the certificate's RSA key, OAEP with SHA-256).
struct DecryptedReport {
    bool ok = false;
    std::string why;      // what went wrong, for the user, when not ok
    std::string name;     // NAME: the plain report's archive file name, as the report gives it
    std::string plainZip; // the plain report's bytes, from the in-memory form below only
};

// Whether the archive has the shape of an encrypted report (NAME.enc then NAME.esk, nothing else).
bool isEncryptedReport(const CZipReader& archive);

// Deciphers NAME.enc into plain, a file of the companion's own, in pieces as the data comes, so
// that memory never follows the report's size; ok only once the tag over all of it verifies. Until
// then nothing in plain may be trusted, and on failure it must be thrown away. A NAME.enc that is
// not stored is refused before anything is deciphered. The private key's text is only read; the
// session key is wiped here. Whether the plain bytes form a zip archive is the caller's check.
[[nodiscard]] DecryptedReport decryptReport(CZipReader& encrypted, std::string_view privateKeyPem, CCreatedFile& plain);
// A small encrypted report held in memory, deciphered through a temporary file into plainZip,
// which must form a zip archive.
[[nodiscard]] DecryptedReport decryptReport(const std::string& encryptedReport, std::string_view privateKeyPem);

} // namespace prt
