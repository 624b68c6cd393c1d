/*
 * Decides by plain substring tests which file names count as client or media engine logs, and
 * which folders hold the engine's logs; the output path guard asks these same questions before the
 * report is written.
 */
#include "cleanup/log_selection.h"

namespace prt {

bool isDeletableClientLogName(const std::wstring& name)
{
    return name.find(L"vossel.log") != std::wstring::npos;
}

bool isEngineLogName(const std::wstring& name)
{
    // Any name that holds ".log" anywhere counts, so vossel.log.1 matches as well.
    return name.find(L"clientSideLogs") != std::wstring::npos || name.find(L".log") != std::wstring::npos;
}

std::vector<std::wstring> engineLogFolders(const std::map<std::wstring, std::wstring>& furtherPaths)
{
    std::vector<std::wstring> folders;
    for (const auto& [name, path] : furtherPaths) {
        // Each folder keeps a trailing backslash so a bare entry name can be appended, as
        // checkOutputPath does with folder + name.
        const std::wstring base = path + L"\\";
        if (base.find(L"Virtualisation") == std::wstring::npos) {
            continue;
        }
        folders.push_back(base);
        folders.push_back(base + L"Skerrit\\");
        folders.push_back(base + L"VirtualChannel\\");
    }
    return folders;
}

} // namespace prt
