/*
 * Tracks a dump's path around the writing of a new dump there. examineExistingDump records what
 * was at the path, including a size-and-time stamp, before anything is written. publishDump gives
 * a finished partial file the final name, or deletes that file. leaveOutIfUnchanged compares the
 * recorded stamp with the file now at the path, so it must receive the ExistingDump taken before
 * the write.
 */
#include "sysinfo/dump_file.h"

#include "base/diagnostic_log.h"
#include "sysinfo/minidump_check.h"

namespace prt {

namespace {

bool sameStamp(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b)
{
    // Both halves of the size and the exact last-write time must match; any change means another
    // file was put there.
    return a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow
        && CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

} // namespace

ExistingDump examineExistingDump(const std::wstring& path)
{
    ExistingDump found;
    // A missing path or a directory leaves every field at its default, so leaveOutIfUnchanged
    // later returns false at once.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &found.stamp)
        || (found.stamp.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return found;
    }
    found.present = true;
    found.complete = isCompleteMinidumpFile(path, false);
    if (!found.complete) {
        writeLogLine(L"dump file exists but is not a complete dump, a new one replaces it: " + path);
    } else if (hasToolDumpMarkFile(path)) {
        // Kept by an earlier run whose report did not take it, perhaps a crash-time dump that cannot
        // be made again: the dump stage sets such dumps aside first, so one still here could not be.
        found.complete = false;
        found.earlierRun = true;
        writeLogLine(L"dump file exists but an earlier run made it, it is kept and no new dump is written: " + path);
    }
    return found;
}

bool isFoundDumpToUse(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Unlike examineExistingDump, completeness is not checked: any file without the tool's mark is
    // used as it stands.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)
        && !hasToolDumpMarkFile(path);
}

bool publishDump(const std::wstring& partialPath, const std::wstring& path)
{
    if (MoveFileExW(partialPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    // The error is read at once, before logging can change the last-error value.
    const DWORD error = GetLastError();
    writeErrorLogLine(L"Failed to rename dump file from " + partialPath + L" to " + path, error);
    // The partial file is removed so that a failed rename leaves nothing behind under its
    // temporary name.
    DeleteFileW(partialPath.c_str());
    return false;
}

bool leaveOutIfUnchanged(const std::wstring& path, const ExistingDump& before)
{
    WIN32_FILE_ATTRIBUTE_DATA now = {};
    // Only an incomplete file, or an earlier run's file, that is still exactly as found is left
    // out. A file that was never there, or that was replaced since, makes the function return
    // false.
    if (!before.present || before.complete || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &now)
        || !sameStamp(now, before.stamp)) {
        return false;
    }
    writeLogLine(before.earlierRun ? L"dump file of an earlier run is left out of the report: " + path
                                   : L"dump file is not a complete dump and is left out of the report: " + path);
    return true;
}

} // namespace prt
