#pragma once

#include <string>

#include "archive/zip_archive.h"

namespace prt {

class CApReportIni;

// Saving a finished report archive and moving it to the output path. They take the archive and
// paths: what a report holds, and how it was collected, is not their business.

// Where saving put the report: path is the temporary report path (empty when the temporary folder
// and the name do not fit in the classic path length); saved tells whether the whole report is
// there. Every failure has written its log line.
struct SavedReport {
    std::wstring path;
    bool saved = false;
};

// Writes the finished archive to the temporary folder under archiveFileName, encrypted for the
// settings' certificate when they ask for it. An archive that was never finished is no report and
// is not written.
[[nodiscard]] SavedReport saveReportArchive(
    CZipArchive& archive, const std::wstring& archiveFileName, const CApReportIni& settings);

// Encrypts the finished archive into the ".enc" and ".esk" files beside path. Logs nothing.
[[nodiscard]] bool encryptArchiveToFiles(CZipArchive& archive, const std::string& certificate, const std::wstring& path);

// Replaces the plain archive by one of the two encrypted files beside path, written to path; the
// plain archive's bytes are freed first. Logs only what the archive's own writing logs.
[[nodiscard]] bool writeEncryptedArchive(CZipArchive& plain, const std::wstring& path);

// Moves the saved report at from to the output path to; false, with one log line, when it did
// not arrive there.
[[nodiscard]] bool moveReportFile(const std::wstring& from, const std::wstring& to);

} // namespace prt
