/*
 * Fills the run's settings object from the client's settings file in the temporary folder and
 * answers the later stages' questions from it. readReportSettings is the one entry point: it may
 * first ask the client to flush, reads each key of the Config section, and builds the working-file
 * paths from the temporary folder. When encryption is on, it looks up the certificate before it
 * reads the further paths. All state lives in values_, which the accessors copy out, plus the
 * store and certificate handles that findCertificate holds between lookup and encoding.
 */
#include "settings/ap_report_ini.h"

#include <windows.h>

#include <sstream>
#include <utility>

#include "base/diagnostic_log.h"
#include "base/scoped_handle.h"
#include "base/temp_folder.h"
#include "platform/lumocoreutils/text.h"
#include "platform/vosselutils/text.h"
#include "settings/certificate_base64.h"
#include "settings/certificate_lookup.h"
#include "settings/flush_handshake.h"
#include "settings/ini_file.h"
#include "settings/setting_conversions.h"
#include "base/run_file_names.h"

namespace prt {

namespace {

// Every single value is read from this section; the further paths come from their own section.
constexpr wchar_t kConfigSection[] = L"Config";

void logValue(const wchar_t* text, const std::wstring& value)
{
    writeLogLine(std::wstring(text) + value);
}

// A wide stream prints a bool as 1 or 0, so a set flag logs as "Delete Logs: 1".
void logFlag(const wchar_t* text, bool value)
{
    std::wostringstream message;
    message << text << value;
    writeLogLine(message.str());
}

} // namespace

bool CApReportIni::readReportSettings(const std::function<void()>& workingPathsKnown, bool askClientToFlush)
{
    Values& v = values();
    writeLogLine(L"Reading report ini...");
    // Every read below goes to this path, so it is set and logged before the handshake, which can
    // still end the run.
    v.iniFilePath = getTempFolder(512) + kSettingsFileName;
    logValue(L"Initialization file path: ", v.iniFilePath);

    // The handshake comes before any read so the client can write out its material first; only a
    // missing client window returns false, while a wait that runs out still goes on.
    if (askClientToFlush && !requestClientFlush()) {
        return false;
    }

    // A missing key reads as empty text, so each hexadecimal value below parses to 0.
    const auto read = [&v](const wchar_t* key) { return readIniValue(v.iniFilePath, kConfigSection, key); };

    v.logServerUrl = read(L"LogServerURL");
    logValue(L"Log Server URL: ", v.logServerUrl);
    v.problemReportToolOnPrem = read(L"ProblemReportToolOnPrem");
    logValue(L"ProblemReportToolOnPrem: ", v.problemReportToolOnPrem);
    // AutoUploadPRT is only logged; no field keeps it.
    logValue(L"AutoUploadPRT: ", read(L"AutoUploadPRT"));
    const std::wstring disableDump = read(L"DisableDUMPFile");
    v.dumpFileDisabled = vosselutils::toBool(disableDump, false);
    logValue(L"DisableCreateDumpFile: ", disableDump);
    const std::wstring forensics = read(L"EnableForensicsContactData");
    v.forensicsContactDataEnabled = vosselutils::toBool(forensics, false);
    logValue(L"EnableForensicsContactData: ", forensics);
    v.logDirectory = read(L"VosselLogDirectory");
    logValue(L"Vossel Log Path: ", v.logDirectory);

    const std::wstring temp = getTempFolder(MAX_PATH);
    v.commentFilePath = temp + kCommentFileName;
    logValue(L"Comment file: ", v.commentFilePath);
    v.metadataFilePath = temp + kMetadataFileName;
    logValue(L"Metadata File Path: ", v.metadataFilePath);
    v.gdiFilePath = temp + kGdiFileName;
    logValue(L"GDI File Path: ", v.gdiFilePath);
    v.screenshotPrefix = temp + kScreenshotPrefixName;
    v.dntDumpFilePath = temp + kDntDumpFileName;
    logValue(L"dntcolex.exe Dump File Path: ", v.dntDumpFilePath);
    v.dnt64DumpFilePath = temp + kDnt64DumpFileName;
    logValue(L"dntcolex64.exe Dump File Path: ", v.dnt64DumpFilePath);

    const std::wstring processId = read(L"ProcessID");
    // Hex text such as "1A" or "0x1A" gives 26.
    v.processId = parseHexSetting(processId);
    logValue(L"ProcessID: 0x", processId);
    const std::wstring exceptionAddress = read(L"ExceptionAddress");
    v.exceptionAddress = parseHexSetting(exceptionAddress);
    logValue(L"Exception pointer: 0x", exceptionAddress);
    const std::wstring threadId = read(L"ThreadId");
    v.exceptionThreadId = parseHexSetting(threadId);
    logValue(L"ExceptionThreadID: 0x", threadId);
    v.productMode = read(L"ProductMode");
    logValue(L"ProductMode: ", v.productMode);
    v.productName = read(L"ProductName");
    logValue(L"ProductName: ", v.productName);

    // The callback runs once the working-file paths and crash identifiers are set, but before the
    // language, flags and certificate are read.
    if (workingPathsKnown) {
        workingPathsKnown();
    }

    // LangID only decides which language line is logged; nothing is stored.
    const std::wstring langId = read(L"LangID");
    if (!langId.empty()) {
        logValue(L"Language ID from VosselPRT.ini: ", langId);
    } else {
        logValue(L"Language ID from user default: ", std::to_wstring(GetUserDefaultLangID()));
    }

    v.deleteLogsEnabled = vosselutils::toBool(read(L"DeleteLogs"), false);
    logFlag(L"Delete Logs: ", v.deleteLogsEnabled);
    v.prtEncryptionEnabled = vosselutils::toBool(read(L"EnablePRTEncryption"), false);
    logFlag(L"Enable PRT Encryption: ", v.prtEncryptionEnabled);
    v.certificateName = read(L"PrtCertificateName");
    logValue(L"Prt Certificate Name: ", v.certificateName);

    // When encryption is on but no certificate is found, the method still returns true, yet it
    // skips the further paths, so the run collects none and no Finished line is logged.
    if (v.prtEncryptionEnabled && !checkEncryptionCertificate()) {
        return true;
    }

    readAdditionalPrtPaths();
    writeLogLine(L"Finished reading report ini");
    return true;
}

bool CApReportIni::findCertificate(std::wstring storeName, std::string subject)
{
    // Earlier handles are released first, certificate before store, so the lookup in Trust after
    // one in Root does not keep the first store open.
    certificate_.reset();
    certStore_.reset();
    FoundCertificate found = lookUpCertificate(storeName, subject);
    certStore_ = std::move(found.store);
    certificate_ = std::move(found.certificate);
    // With no match, encryptionCertificate keeps whatever an earlier call stored.
    if (!certificate_) {
        return false;
    }
    // Only the encoded bytes are turned into text; the handles stay held until the caller releases
    // them.
    values_.encryptionCertificate =
        encodeCertificateBase64(certificate_.get()->pbCertEncoded, certificate_.get()->cbCertEncoded);
    return true;
}

bool CApReportIni::checkEncryptionCertificate()
{
    const std::string subject = LumoCoreUtils::toString(values().certificateName);
    if (subject.empty()) {
        writeLogLine(L"No certificate name provided by config");
        return false;
    }
    // Trust is searched only when Root gave no match.
    if (!findCertificate(L"Root", subject) && !findCertificate(L"Trust", subject)) {
        writeLogLine(L"Read certificate Trust store failed");
        return false;
    }
    // The encoded certificate is kept for the encryption stage; the handles are not needed.
    certificate_.reset();
    certStore_.reset();
    return true;
}

void CApReportIni::readAdditionalPrtPaths()
{
    IniSection section = readIniSection(values().iniFilePath, L"AdditionalPrtPaths");
    // A line cut short could name a folder above the one meant, up to a whole drive.
    auto& refused = values().refusedPrtPaths;
    // Cleared so that a second read does not add to the refusals; the path map itself is not
    // cleared, so names from an earlier fill stay unless the file names them again.
    refused.clear();
    if (!section.complete) {
        // Example: a section cut inside "Logs=C:\Us" gives name "Logs" and path "C:\Us"; a cut
        // line without "=" becomes both name and path, since find_last_of gives npos and npos + 1
        // is 0.
        const std::wstring line = takeCutLastLine(section.text);
        writeLogLine(L"AdditionalPrtPaths section too long, line dropped: " + line);
        const size_t equals = line.find(L'=');
        refused.push_back({equals == std::wstring::npos ? line : line.substr(0, equals),
            line.substr(line.find_last_of(L'=') + 1), RefusedPrtPath::Why::LineCutShort});
    }
    auto& paths = values().additionalPrtPaths;
    // After the cut line is taken off, the text ends with whole lines only, so the parse never
    // sees a partial path.
    parseAdditionalPrtPaths(section.text, paths);
    for (auto it = paths.begin(); it != paths.end();) {
        if (isDriveRootPath(it->second)) {
            writeLogLine(L"Further path refused, it names a whole drive: " + it->first + L"=" + it->second);
            refused.push_back({it->first, it->second, RefusedPrtPath::Why::WholeDrive});
            // erase returns the next element, so the iterator advances only in the else branch.
            it = paths.erase(it);
        } else {
            ++it;
        }
    }
}

bool CApReportIni::iniFileExists() const
{
    // All share modes are allowed so that a file the client still holds open counts as existing;
    // only whether it opens is tested.
    ScopedFileHandle file(CreateFileW(values().iniFilePath.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.isValid();
}

std::wstring CApReportIni::getIniFilePath() const { return values().iniFilePath; }
unsigned long CApReportIni::getProcessId() const { return values().processId; }
unsigned long CApReportIni::getExceptionAddress() const { return values().exceptionAddress; }
unsigned long CApReportIni::getExceptionThreadId() const { return values().exceptionThreadId; }
bool CApReportIni::isDumpFileDisabled() const { return values().dumpFileDisabled; }
bool CApReportIni::isForensicsContactDataEnabled() const { return values().forensicsContactDataEnabled; }
bool CApReportIni::isDeleteLogsEnabled() const { return values().deleteLogsEnabled; }
bool CApReportIni::isPrtEncryptionEnabled() const { return values().prtEncryptionEnabled; }
std::wstring CApReportIni::getLogDirectory() const { return values().logDirectory; }
std::wstring CApReportIni::getProductMode() const { return values().productMode; }
std::wstring CApReportIni::getCertificateName() const { return values().certificateName; }
std::wstring CApReportIni::getCommentFilePath() const { return values().commentFilePath; }
std::wstring CApReportIni::getMetadataFilePath() const { return values().metadataFilePath; }
std::wstring CApReportIni::getGdiFilePath() const { return values().gdiFilePath; }

std::wstring CApReportIni::getScreenshotPrefix() const { return values().screenshotPrefix; }

// Example: index 3 gives the prefix followed by "3.png".
std::wstring CApReportIni::getScreenshotFilePath(int index) const
{
    const std::wstring& prefix = values().screenshotPrefix;
    return prefix.empty() ? std::wstring() : prefix + std::to_wstring(index) + L".png";
}

std::wstring CApReportIni::getDntDumpFilePath(bool is64Bit) const
{
    return is64Bit ? values().dnt64DumpFilePath : values().dntDumpFilePath;
}

// Returned by value, so the caller's copy does not follow a later read.
std::map<std::wstring, std::wstring> CApReportIni::getAdditionalPrtPaths() const
{
    return values().additionalPrtPaths;
}

std::vector<RefusedPrtPath> CApReportIni::getRefusedPrtPaths() const
{
    return values().refusedPrtPaths;
}

} // namespace prt
