#include "crypto/report_saving.h"

#include <windows.h>

#include <cwchar>
#include <iterator>
#include <new>
#include <string>

#include "base/diagnostic_log.h"
#include "base/link_safe_files.h"
#include "base/temp_folder.h"
#include "crypto/output_file.h"
#include "platform/lumocoreutils/encryption_utils.h"
#include "platform/lumocoreutils/text.h"
#include "settings/ap_report_ini.h"

namespace prt {

namespace {
// The classic path length, which the temporary report path has always had to fit.
constexpr size_t kReportPathRoom = MAX_PATH;
} // namespace

SavedReport saveReportArchive(CZipArchive& archive, const std::wstring& archiveFileName, const CApReportIni& settings)
{
    const std::wstring temp = getTempFolder(MAX_PATH);
    if (temp.size() + archiveFileName.size() >= kReportPathRoom) {
        // Better no report than a cut-off name.
        writeLogLine(L"Temporary report path too long: " + temp + archiveFileName);
        return {};
    }
    SavedReport report;
    report.path = temp + archiveFileName;

    // An archive that was never begun, or whose collection stopped half-way, is no report; the
    // stage that failed has said why.
    if (!archive.isArchiveFinished()) {
        return report;
    }
    if (!settings.isPrtEncryptionEnabled()) {
        report.saved = archive.writeArchiveFile(report.path);
        return report;
    }
    const std::string& certificate = settings.encryptionCertificate();
    if (certificate.empty()) {
        writeLogLine(L"Failed to retrieve the certificate for encryption");
        return report;
    }
    if (!encryptArchiveToFiles(archive, certificate, report.path)) {
        writeLogLine(L"Failed to encrypt data to file");
        return report;
    }
    report.saved = writeEncryptedArchive(archive, report.path);
    if (!report.saved) {
        writeLogLine(L"Failed to write encrypt files to zip file");
    }
    return report;
}

bool encryptArchiveToFiles(CZipArchive& archive, const std::string& certificate, const std::wstring& path)
{
    // The library takes the archive as one string: that copy is the only one besides the data
    // stream. The stream's spare address space goes back first, so a 32-bit process has room
    // for the copy, and the copy is gone before the encrypted report is built.
    archive.releaseUnusedAddressSpace();
    const CDataStream& stream = archive.data();
    std::string data;
    try {
        if (stream.buffer()) {
            data.assign(reinterpret_cast<const char*>(stream.buffer()), stream.length());
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The library writes path + ".enc" and ".esk" itself: never through a link planted there.
    if (!removeLinkAt(path + L".enc") || !removeLinkAt(path + L".esk")) {
        SecureZeroMemory(data.data(), data.size());
        return false;
    }
    const bool encrypted = LumoCoreUtils::EncryptionUtils::publicKeyEncryptToFile(
        certificate, LumoCoreUtils::toString(path), data);
    // The plain copy is not needed any more; its pages are wiped rather than handed back as they are.
    SecureZeroMemory(data.data(), data.size());
    return encrypted;
}

bool writeEncryptedArchive(CZipArchive& plain, const std::wstring& path)
{
    // The plain archive's bytes are in the two files now: its room goes to the encrypted one.
    plain.releaseData();
    CZipArchive archive;
    if (!archive.beginArchive()) {
        return false;
    }
    const std::wstring encryptedData = path + L".enc";
    const std::wstring encryptedKey = path + L".esk";
    // An encrypted report without either of its two parts cannot be opened: it is no report.
    const bool whole = archive.addFileToArchive(encryptedData).added() && archive.addFileToArchive(encryptedKey).added();
    archive.finishArchive();
    if (!whole) {
        return false;
    }

    // Until the encrypted report is on disk whole, the two files are all there is of it.
    if (!archive.isArchiveFinished() || !archive.writeArchiveFile(path)) {
        return false;
    }
    if (archive.data().buffer()) {
        DeleteFileW(encryptedData.c_str());
        DeleteFileW(encryptedKey.c_str());
    }
    return true;
}

bool moveReportFile(const std::wstring& from, const std::wstring& to)
{
    // Replaces an earlier file at the output path in one step, and only with a finished report.
    if (replaceOutputFile(from, to) == ERROR_SUCCESS) {
        return true;
    }
    writeLogLine(L"Failed to rename file from " + from + L" to " + to);
    return false;
}

} // namespace prt
