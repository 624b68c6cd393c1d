#pragma once

#include <windows.h>

#include <string>

namespace prt {

class CApReportIni;
class CServiceExports;
class CUnwrittenFiles;

// The archive file name: "Vossel-Win-" version "-" YYYYMMDD_hhmmss "-" product name ".zip", with
// every space made "_".
std::wstring composeArchiveFileName(const std::wstring& clientVersion, const SYSTEMTIME& localTime,
    const std::wstring& windowsProductName);

// The text between the first "<tag>" of text and the first "</tag>" after it; empty when either
// is missing.
std::wstring findElementValue(const std::wstring& text, const std::wstring& tag);

// Who and what the report is about: the user's comment, the problem area, the metadata file and
// the archive's name. The settings name the working files; the configuration export gives the
// last user and profile. A working file it could not write whole is noted in unwritten.
class CReportIdentity {
public:
    CReportIdentity(const CApReportIni& settings, const CServiceExports& exports, CUnwrittenFiles& unwritten)
        : settings_(settings), exports_(exports), unwritten_(unwritten)
    {
    }
    CReportIdentity(const CReportIdentity&) = delete;
    CReportIdentity& operator=(const CReportIdentity&) = delete;

    // Writes text to the comment file.
    void writeUserComment(const std::wstring& text);
    // The problem area the user chose; a report the user asks for is no crash report.
    void setProblemArea(const std::wstring& text);
    // Writes the metadata file: last user, problem area (or "KPXN" on a virtual desktop), crash
    // indicator, client version, product mode and last profile, then the version banner.
    void writeMetadata();
    // Formed the first time it is asked for, when the report is closed and saved, then the same for
    // the rest of the run.
    std::wstring getArchiveFileName();
    // The name as it would be formed now, not kept: its length is that of the name saving gives
    // (the time in it has a fixed width), for a room check before the report is made.
    std::wstring archiveFileNameNow() const;
    std::wstring getLastLoggedInUser() const;
    std::wstring getLastLoadedUserProfile() const;
    // The text between the first "<tag>" of the configuration export and the "</tag>" after it.
    std::wstring getConfigElementValue(const std::wstring& tag) const;

private:
    const CApReportIni& settings_;
    const CServiceExports& exports_;
    CUnwrittenFiles& unwritten_;
    std::wstring problemArea_;
    bool crashIndicator_ = false;
    std::wstring archiveFileName_;
};

} // namespace prt
