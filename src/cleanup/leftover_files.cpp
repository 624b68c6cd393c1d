#include "cleanup/leftover_files.h"

#include <windows.h>

#include "base/diagnostic_log.h"
#include "base/link_safe_files.h"
#include "base/scoped_find_handle.h"
#include "base/scoped_handle.h"
#include "base/unique_file.h"

namespace prt {

namespace {

// The file name of a process's program, without its folder; empty when it cannot be read.
std::wstring programNameOf(HANDLE process)
{
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &length)) {
        return {};
    }
    path.resize(length);
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Whether the run that made a staging file still goes: a process of that id runs this program.
// An id taken over by another program since is no run of the tool.
bool runStillGoes(unsigned long processId)
{
    if (processId == GetCurrentProcessId()) {
        return true;
    }
    ScopedKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        // Refused, not gone: a process of another user may be that run.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.get(), &exitCode) && exitCode != STILL_ACTIVE) {
        return false;
    }
    wchar_t ownPath[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, ownPath, MAX_PATH);
    std::wstring own(ownPath, length);
    const std::size_t slash = own.find_last_of(L"\\/");
    own = slash == std::wstring::npos ? own : own.substr(slash + 1);
    const std::wstring other = programNameOf(process.get());
    return other.empty() || CompareStringOrdinal(other.c_str(), -1, own.c_str(), -1, TRUE) == CSTR_EQUAL;
}

} // namespace

void removeLeftoverStagingFiles(const std::vector<std::wstring>& finalPaths)
{
    for (const std::wstring& finalPath : finalPaths) {
        const std::size_t slash = finalPath.find_last_of(L'\\');
        if (finalPath.empty() || slash == std::wstring::npos || slash + 1 == finalPath.size()) {
            continue;
        }
        const std::wstring folder = finalPath.substr(0, slash + 1);
        const std::wstring finalName = finalPath.substr(slash + 1);
        WIN32_FIND_DATAW entry = {};
        ScopedFindHandle search(FindFirstFileW((finalPath + L".*.partial").c_str(), &entry));
        if (!search) {
            continue;
        }
        do {
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                continue;
            }
            const std::optional<unsigned long> owner = stagingFileOwner(entry.cFileName, finalName);
            if (!owner || runStillGoes(*owner)) {
                continue;
            }
            const std::wstring path = folder + entry.cFileName;
            DWORD error = ERROR_SUCCESS;
            if (deleteEntry(path, error)) {
                writeLogLine(L"Removed a file that an ended run left behind: " + path);
            } else {
                writeLogLine(L"Could not remove a file that an ended run left behind (error "
                    + std::to_wstring(error) + L"): " + path);
            }
        } while (FindNextFileW(search.get(), &entry));
    }
}

} // namespace prt
