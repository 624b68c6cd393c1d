#include "cleanup/run_files.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "base/diagnostic_log.h"
#include "base/full_path.h"
#include "base/run_file_names.h"
#include "settings/ap_report_ini.h"
#include "sysinfo/process_dumps.h"
#include "sysinfo/system_info_worker.h"
#include "sysinfo/system_info_writer.h"

namespace prt {

namespace {

// The encrypted report's data and key go beside it under these endings until they are packed.
constexpr const wchar_t* kEncryptedSideEnding = L".enc";

// A path fits when it and its terminating zero fit in MAX_PATH.
bool fits(const std::wstring& folder, std::size_t nameLength)
{
    return folder.size() + nameLength < MAX_PATH;
}

} // namespace

bool canHoldRunFiles(const std::wstring& temporaryFolder)
{
    if (temporaryFolder.empty()) {
        return false;
    }
    std::size_t longest = 0;
    for (const wchar_t* name : kTemporaryFolderFileNames) {
        longest = std::max(longest, std::wcslen(name));
    }
    for (const std::wstring& output : commandOutputPaths(temporaryFolder + kSystemInfoFileName)) {
        longest = std::max(longest, output.size() - temporaryFolder.size());
    }
    return fits(temporaryFolder, longest);
}

bool hasRoomForReport(const std::wstring& temporaryFolder, const std::wstring& reportName, bool encrypted)
{
    return fits(temporaryFolder, reportName.size() + (encrypted ? std::wcslen(kEncryptedSideEnding) : 0));
}

std::vector<RunFile> runFiles(const CApReportIni& settings)
{
    std::vector<RunFile> files = {
        {settings.getCommentFilePath(), RunFileKind::Working},
        {settings.getMetadataFilePath(), RunFileKind::Working},
        {settings.getGdiFilePath(), RunFileKind::Working},
        // The prefix itself, as a file; the numbered screenshots belong to the client.
        {settings.getScreenshotPrefix(), RunFileKind::Working},
        {plannedSystemInfoFilePath(), RunFileKind::Working},
    };
    for (const std::wstring& output : commandOutputPaths(plannedSystemInfoFilePath())) {
        files.push_back({output, RunFileKind::Working});
    }
    files.push_back({crashDumpFolder() + kClientDumpFileName, RunFileKind::Dump});
    files.push_back({settings.getDntDumpFilePath(false), RunFileKind::Dump});
    files.push_back({settings.getDntDumpFilePath(true), RunFileKind::Dump});
    files.push_back({getLogFilePath(), RunFileKind::Log});
    // A setting that names no file (an empty screenshot prefix in the default settings) is none.
    files.erase(std::remove_if(files.begin(), files.end(), [](const RunFile& file) { return file.path.empty(); }),
        files.end());
    return files;
}

std::optional<RunFile> runFileAt(const CApReportIni& settings, const std::wstring& path)
{
    for (const RunFile& file : runFiles(settings)) {
        if (isSamePath(path, file.path)) {
            return file;
        }
    }
    return std::nullopt;
}

} // namespace prt
