/*
 * Opens a report file for reading, and deciphers it first when it is encrypted.
 * COpenedReport::open reads the archive straight from the file. For an encrypted report, it also
 * reads the private key into wiped memory, deciphers into a temporary file, and opens a second
 * archive over that file, and archive() picks between the two. openReportArgument wraps open for a
 * verb's command-line words and notes a key that was not needed.
 */
#include "decrypt/report_opening.h"

#include "decrypt/file_access.h"
#include "decrypt/report_decryption.h"
#include "decrypt/text_encoding.h"

namespace prt {

namespace {
// A PEM private key of any size RSA allows is a few KiB.
constexpr std::uint64_t kLargestKeyFile = 1 << 20;
}

bool readPrivateKey(const std::filesystem::path& path, WipedBytes& key)
{
    const std::unique_ptr<CByteSource> file = openFileSource(path);
    // A file that cannot be opened, or one over 1 MiB, is refused before any byte is read.
    if (!file || file->size() > kLargestKeyFile) {
        return false;
    }
    key.bytes.resize(static_cast<std::size_t>(file->size()));
    // The buffer is sized once from the file's size and filled by a single read at offset 0; the
    // result is false when that read fails.
    return file->readAt(0, key.bytes.data(), key.bytes.size());
}

bool COpenedReport::open(const std::filesystem::path& report, const std::optional<std::filesystem::path>& key,
    std::string& why)
{
    file_ = openFileSource(report);
    if (!file_) {
        why = "cannot read the report " + utf8OfPath(report);
        return false;
    }
    std::string archiveWhy;
    if (!fileArchive_.open(*file_, archiveWhy, &budget_)) {
        why = "the report " + utf8OfPath(report) + " cannot be read: " + archiveWhy;
        return false;
    }
    name_ = utf8OfPath(report.filename());
    // A key given for a plain report is not an error; keyUnused_ records it so the caller can add
    // a note.
    if (!isEncryptedReport(fileArchive_)) {
        keyUnused_ = key.has_value();
        return true;
    }
    if (!key) {
        why = "the report is encrypted: give the private key of its certificate (PEM) after the report";
        return false;
    }
    // keyText lives only in this call, so the key's bytes are held no longer than the decryption.
    WipedBytes keyText(0);
    if (!readPrivateKey(*key, keyText)) {
        why = "cannot read the private key " + utf8OfPath(*key);
        return false;
    }
    plain_ = CCreatedFile::createTemporary(temporaryFolder());
    if (!plain_) {
        why = "no temporary file can be made for the decrypted report in " + utf8OfPath(temporaryFolder());
        return false;
    }
    const DecryptedReport decrypted = decryptReport(fileArchive_,
        std::string_view(reinterpret_cast<const char*>(keyText.bytes.data()), keyText.bytes.size()), *plain_);
    if (!decrypted.ok) {
        why = decrypted.why;
        return false;
    }
    // The deciphered archive is opened only after decryptReport succeeds, and it is charged to the
    // same budget as the file's archive.
    if (!plainArchive_.open(*plain_, archiveWhy, &budget_)) {
        why = "the decrypted report cannot be read: " + archiveWhy;
        return false;
    }
    encrypted_ = true;
    name_ = decrypted.name;
    return true;
}

bool openReportArgument(COpenedReport& report, const std::string& path, const std::string* key, std::ostream& err,
    std::string& why)
{
    if (!report.open(pathFromUtf8(path), key ? std::optional(pathFromUtf8(*key)) : std::nullopt, why)) {
        return false;
    }
    if (report.keyUnused()) {
        err << "VosselPRTDecrypt: the report is not encrypted; the key is not needed\n";
    }
    return true;
}

} // namespace prt
