#pragma once

namespace prt {

// The names of the files a run makes, reads or deletes in the temporary folder: named here once,
// so that the paths the settings give, the room check, the output guard and the clean-up all
// speak of the same files. The machine description's programs write beside SystemInfo.txt under
// names derived from it (see commandOutputPaths).

constexpr const wchar_t* kLogFileName = L"PRT.txt";
constexpr const wchar_t* kSettingsFileName = L"VosselPRT.ini";
constexpr const wchar_t* kCommentFileName = L"user-comment.txt";
constexpr const wchar_t* kMetadataFileName = L"metadata.txt";
constexpr const wchar_t* kGdiFileName = L"gdi.txt";
// The screenshots are numbered after it, with ".png".
constexpr const wchar_t* kScreenshotPrefixName = L"Vossel_Screenshot";
constexpr const wchar_t* kDntDumpFileName = L"dntcolex.dmp";
constexpr const wchar_t* kDnt64DumpFileName = L"dntcolex64.dmp";
constexpr const wchar_t* kSystemInfoFileName = L"SystemInfo.txt";
constexpr const wchar_t* kDefaultReportFileName = L"cmdlinePrt.zip";
constexpr const wchar_t* kInstallerLogFileName = L"OrmelVosselInstaller.LOG";

// Every one of them, for the check that the temporary folder has room for their names.
constexpr const wchar_t* kTemporaryFolderFileNames[] = {kLogFileName, kSettingsFileName, kCommentFileName,
    kMetadataFileName, kGdiFileName, L"Vossel_Screenshot3.png", kDntDumpFileName, kDnt64DumpFileName,
    kSystemInfoFileName, kDefaultReportFileName, kInstallerLogFileName};

} // namespace prt
