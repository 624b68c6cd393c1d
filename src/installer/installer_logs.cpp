#include "installer/installer_logs.h"

#include <windows.h>

#include <memory>

#include "base/temp_folder.h"
#include "installer/installer_log_search.h"
#include "base/run_file_names.h"

std::wstring getInstallerLogPath()
{
    static std::wstring path;
    if (path.empty()) {
        path = getTempFolder(MAX_PATH) + kInstallerLogFileName;
    }
    return path;
}

std::wstring findInstallerMsiLog()
{
    // Only a search that found a log is kept; one that found none runs again at the next call.
    static std::wstring path;
    if (!path.empty()) {
        return path;
    }
    const std::wstring folder = getTempFolder(MAX_PATH);
    if (folder.empty()) {
        return {};
    }
    auto library = std::make_shared<InstallerLogSearch>();
    std::vector<std::wstring> files = library->getFilesInFolder(folder);
    path = library->findProductMsiLog(files);
    return path;
}
