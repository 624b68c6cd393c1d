#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/scoped_certificate.h"

namespace prt {

// A further path of the section "AdditionalPrtPaths" that the reader refused, with its log line.
struct RefusedPrtPath {
    enum class Why { WholeDrive, LineCutShort };
    std::wstring name;
    std::wstring path; // for a line cut short, what is left of its path
    Why why = Why::WholeDrive;
};

// The report settings that the client writes to "VosselPRT.ini" in the temporary folder, and the
// paths of the tool's working files. The run owns one object: the reader (and the default
// settings, when there is no file) fill it, and each later stage is handed what it reads.
class CApReportIni {
public:
    CApReportIni() = default;
    virtual ~CApReportIni() = default;

    CApReportIni(const CApReportIni&) = delete;
    CApReportIni& operator=(const CApReportIni&) = delete;

    // Reads everything once at the start of the run, logging each value. False only when the
    // client's window is missing, which ends the run. workingPathsKnown runs as soon as the paths
    // of the working files are settled: the run starts describing the machine there, beside the
    // rest of the reading. askClientToFlush false reads the settings as they are, without asking
    // the running client for anything (a run that only looks).
    [[nodiscard]] bool readReportSettings(const std::function<void()>& workingPathsKnown = {}, bool askClientToFlush = true);

    // Looks the subject up in the current user's system store storeName; on success this object
    // holds the store and the certificate, and the encryption certificate is kept.
    bool findCertificate(std::wstring storeName, std::string subject);
    // The certificate the report is encrypted for, Base64 text of its encoded bytes without line
    // breaks; empty when the settings found none.
    const std::string& encryptionCertificate() const { return values_.encryptionCertificate; }

    // True when the settings file can be opened for reading.
    bool iniFileExists() const;
    std::wstring getIniFilePath() const;

    unsigned long getProcessId() const;
    unsigned long getExceptionAddress() const;
    unsigned long getExceptionThreadId() const;
    bool isDumpFileDisabled() const;
    bool isForensicsContactDataEnabled() const;
    bool isDeleteLogsEnabled() const;
    bool isPrtEncryptionEnabled() const;
    std::wstring getLogDirectory() const;
    std::wstring getProductMode() const;
    std::wstring getCertificateName() const;
    std::wstring getCommentFilePath() const;
    std::wstring getMetadataFilePath() const;
    std::wstring getGdiFilePath() const;
    // The temporary folder + "Vossel_Screenshot"; empty with default settings.
    std::wstring getScreenshotPrefix() const;
    // Empty when there is no screenshot prefix; otherwise prefix + index + ".png".
    std::wstring getScreenshotFilePath(int index) const;
    std::wstring getDntDumpFilePath(bool is64Bit) const;
    std::map<std::wstring, std::wstring> getAdditionalPrtPaths() const;
    std::vector<RefusedPrtPath> getRefusedPrtPaths() const;

protected:
    friend class CApReportIniDefault;

    // The values behind the accessors.
    struct Values {
        std::wstring iniFilePath;
        std::wstring logServerUrl;
        std::wstring problemReportToolOnPrem;
        bool dumpFileDisabled = false;
        bool forensicsContactDataEnabled = false;
        std::wstring logDirectory;
        unsigned long processId = 0;
        unsigned long exceptionAddress = 0;
        unsigned long exceptionThreadId = 0;
        std::wstring productMode;
        std::wstring productName;
        bool deleteLogsEnabled = false;
        bool prtEncryptionEnabled = false;
        std::wstring certificateName;
        std::wstring commentFilePath;
        std::wstring metadataFilePath;
        std::wstring gdiFilePath;
        std::wstring screenshotPrefix;
        std::wstring dntDumpFilePath;
        std::wstring dnt64DumpFilePath;
        std::map<std::wstring, std::wstring> additionalPrtPaths;
        std::vector<RefusedPrtPath> refusedPrtPaths;
        std::string encryptionCertificate; // found by findCertificate, not read from the file
    };
    Values& values() { return values_; }
    const Values& values() const { return values_; }

    ScopedCertStore certStore_;
    ScopedCertContext certificate_;

private:
    // False when the run must go on without the further paths: no name, or no certificate.
    [[nodiscard]] bool checkEncryptionCertificate();
    void readAdditionalPrtPaths();

    Values values_;
};

} // namespace prt
