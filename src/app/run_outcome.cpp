/*
 * Keeps the record of how a run ended and prints it as the closing line. The run sequence and the
 * report command call the note methods as the run goes: the first reason for having no report is
 * kept, the entry count is read from the finished archive's zip end record, lost material is
 * counted, and the report's move sets the reason or the written file's size and certificate
 * subject. CClosingLine prints the record from its destructor through printClosingLine, which
 * turns a missing report with no reason into EndedEarly.
 */
#include "app/run_outcome.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

#include "app/console/console_output.h"
#include "app/console/console_progress.h"
#include "archive/data_stream.h"
#include "base/diagnostic_log.h"
#include "base/little_endian.h"
#include "base/scoped_certificate.h"
#include "report/ap_report.h"
#include "settings/ap_report_ini.h"

namespace prt {

namespace {

// Signatures and fixed sizes of the zip end of central directory record, the zip64 locator just
// before it, and the zip64 end record that the locator points to.
constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndRecordSignature = 0x06064b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndRecordSize = 56;

// The subject's common name (or its first readable part) of the Base64 certificate; empty when it
// cannot be read.
std::wstring certificateSubject(const std::string& base64)
{
    // The first call passes no buffer and only asks for the decoded size. The second call decodes
    // into a buffer of that size.
    DWORD size = 0;
    if (base64.empty()
        || !CryptStringToBinaryA(base64.c_str(), static_cast<DWORD>(base64.size()), CRYPT_STRING_BASE64,
            nullptr, &size, nullptr, nullptr)) {
        return L"";
    }
    std::vector<BYTE> encoded(size);
    if (!CryptStringToBinaryA(base64.c_str(), static_cast<DWORD>(base64.size()), CRYPT_STRING_BASE64,
            encoded.data(), &size, nullptr, nullptr)) {
        return L"";
    }
    ScopedCertContext certificate(CertCreateCertificateContext(X509_ASN_ENCODING, encoded.data(), size));
    if (!certificate) {
        return L"";
    }
    wchar_t name[512] = {};
    CertGetNameStringW(certificate.get(), CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512);
    return name;
}

std::uint64_t fileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    // Joins the two 32-bit halves: high 1 and low 5 give 4294967301.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

} // namespace

std::optional<std::uint64_t> countArchiveEntries(const unsigned char* data, std::size_t length)
{
    if (!data || length < kEndRecordSize) {
        return std::nullopt;
    }
    // The tool writes no archive comment, so the end record is the last 22 bytes.
    const unsigned char* end = data + length - kEndRecordSize;
    if (readLittleEndian(end, 4) != kEndRecordSignature) {
        return std::nullopt;
    }
    // The total entry count is 2 bytes at offset 10. The value 0xFFFF means the real count is in
    // the zip64 end record.
    const std::uint64_t entries = readLittleEndian(end + 10, 2);
    // Any smaller count is taken as it stands, and so is 0xFFFF when the data is too short to hold
    // a locator.
    if (entries != 0xFFFF || length < kEndRecordSize + kZip64LocatorSize) {
        return entries;
    }
    const unsigned char* locator = end - kZip64LocatorSize;
    if (readLittleEndian(locator, 4) != kZip64LocatorSignature) {
        return entries;
    }
    // The locator's 8 bytes at offset 8 give the zip64 end record's offset from the start of data.
    const std::uint64_t zip64End = readLittleEndian(locator + 8, 8);
    // The whole record must lie within data: with a length of 1000 it may start at 944 at most.
    if (zip64End > length - kZip64EndRecordSize
        || readLittleEndian(data + zip64End, 4) != kZip64EndRecordSignature) {
        return entries;
    }
    // Offset 32 of the zip64 end record holds the 64-bit total entry count.
    return readLittleEndian(data + zip64End + 32, 8);
}

void CRunOutcomeRecord::noteNoReport(NoReportReason reason, const std::wstring& outputPath)
{
    // Only the first reason sticks, but a later call can still set the path.
    if (outcome_.reason == NoReportReason::None) {
        outcome_.reason = reason;
    }
    if (!outputPath.empty()) {
        outcome_.outputPath = outputPath;
    }
}

void CRunOutcomeRecord::noteCollection(CollectionResult result, const CZipArchive& archive)
{
    if (result == CollectionResult::ArchiveCannotBegin) {
        noteNoReport(NoReportReason::ArchiveCannotBegin);
        return;
    }
    const CDataStream& stream = archive.data();
    const auto entries = countArchiveEntries(stream.buffer(), stream.length());
    outcome_.entries = entries.value_or(0);
}

void CRunOutcomeRecord::noteLeftOut(const ReportContents& contents)
{
    std::uint64_t count = 0;
    for (const LeftOutMaterial& material : contents.leftOut) {
        count += isLostMaterial(material.reason) ? 1 : 0;
    }
    // The missing manifest has its own words: the diagnostic log in the report cannot name it.
    if (contents.manifestMissing && count > 0) {
        // With the manifest missing, three lost items are counted as 2, and the manifest gets its
        // own text.
        --count;
    }
    outcome_.leftOut = count;
    outcome_.manifestMissing = contents.manifestMissing ? leftOutReasonText(*contents.manifestMissing) : L"";
}

void CRunOutcomeRecord::noteReportMove(
    const CApReport& report, const CApReportIni& settings, const std::wstring& outputPath)
{
    const bool reachedOutput = report.reportReachedOutput();
    const bool encrypted = settings.isPrtEncryptionEnabled();
    std::wstring kept;
    // A report that did not reach the output gets a reason. A missing certificate with encryption
    // on comes before nothing saved. When the report was saved, its temporary path is kept for the
    // closing line.
    if (!reachedOutput) {
        const std::wstring saved = report.temporaryReportPath();
        if (encrypted && settings.encryptionCertificate().empty()) {
            noteNoReport(NoReportReason::NoCertificate);
        } else if (!report.reportSaved()) {
            noteNoReport(NoReportReason::NotSaved);
        } else {
            kept = saved;
        }
        // This is noted on every such path, but because the first reason sticks, it only shows
        // when no earlier reason was noted.
        noteNoReport(NoReportReason::MoveFailed);
    }
    std::wstring subject;
    // The subject is looked for only when an encrypted report reached the output. When the
    // certificate cannot be read, the certificate name from the settings is used instead.
    if (reachedOutput && encrypted) {
        subject = certificateSubject(settings.encryptionCertificate());
        if (subject.empty()) {
            subject = settings.getCertificateName();
        }
    }
    outcome_.outputPath = outputPath;
    outcome_.keptReportPath = kept;
    if (reachedOutput) {
        outcome_.reportWritten = true;
        outcome_.certificateSubject = subject;
        outcome_.bytes = fileSize(outputPath);
    }
}

CClosingLine::CClosingLine(const CRunOutcomeRecord& record, CConsoleProgress& progress)
    : record_(record), progress_(progress)
{
    consoleStreamKind(STD_OUTPUT_HANDLE);
    consoleStreamKind(STD_ERROR_HANDLE);
}

void printClosingLine(const CRunOutcomeRecord& record, CConsoleProgress& progress)
{
    // This runs from CClosingLine's destructor, where an escaping exception would end the process,
    // so every exception is caught here.
    try {
        RunOutcome outcome = record.outcome();
        // No report and no noted reason means the run stopped on a path that noted nothing.
        if (!outcome.reportWritten && outcome.reason == NoReportReason::None) {
            outcome.reason = NoReportReason::EndedEarly;
        }
        progress.finishLine();
        writeConsoleText(STD_OUTPUT_HANDLE, escapeConsoleControls(formatClosingLine(outcome, getLogFilePath())) + L"\r\n");
    } catch (...) {
        // The closing line is a courtesy; a run never fails because of it.
    }
}

} // namespace prt
