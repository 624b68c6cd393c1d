/*
 * Lists the IDs of running processes whose executable name matches, ignoring case, taken from a
 * Toolhelp snapshot. It can keep only those in the calling process's session. An empty list means
 * either no match or no snapshot.
 */
#include "platform/vosselutils/system_utils.h"

#include <windows.h>
#include <tlhelp32.h>

#include "base/scoped_handle.h"

using namespace prt;

namespace vosselutils {

std::vector<unsigned long> SystemUtils::getProcessIDByName(const std::wstring& name,
    bool currentSessionOnly)
{
    std::vector<unsigned long> ids;
    ScopedFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return ids;
    }
    DWORD ownSession = 0;
    // If the caller's own session cannot be read, ownSession stays 0.
    ProcessIdToSessionId(GetCurrentProcessId(), &ownSession);

    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        // The length -1 means szExeFile is read up to its NUL. The whole name is compared, so
        // "app" does not match "app.exe".
        if (CompareStringOrdinal(entry.szExeFile, -1, name.c_str(), static_cast<int>(name.size()), TRUE)
            != CSTR_EQUAL) {
            continue;
        }
        if (currentSessionOnly) {
            DWORD session = 0;
            // When filtering by session, a process whose session cannot be read is left out.
            if (!ProcessIdToSessionId(entry.th32ProcessID, &session) || session != ownSession) {
                continue;
            }
        }
        ids.push_back(entry.th32ProcessID);
    }
    return ids;
}

} // namespace vosselutils
