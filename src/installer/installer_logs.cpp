/*
 * Keeps the two installer log paths for one report. The installer's own log path is built from the
 * temporary folder. The Windows Installer log is looked up among that folder's files through
 * CInstallerLogSearch.
 */
#include "installer/installer_logs.h"

#include <windows.h>

#include <memory>

#include "base/temp_folder.h"
#include "installer/installer_log_search.h"
#include "base/run_file_names.h"

namespace prt {

std::wstring CInstallerLogs::getInstallerLogPath()
{
    if (installerLogPath_.empty()) {
        installerLogPath_ = getTempFolder(MAX_PATH) + kInstallerLogFileName;
    }
    return installerLogPath_;
}

std::wstring CInstallerLogs::findInstallerMsiLog()
{
    if (!msiLogPath_.empty()) {
        return msiLogPath_;
    }
    const std::wstring folder = getTempFolder(MAX_PATH);
    // An unreadable temporary folder gives empty, without any search.
    if (folder.empty()) {
        return {};
    }
    auto library = std::make_shared<CInstallerLogSearch>();
    std::vector<std::wstring> files = library->getFilesInFolder(folder);
    msiLogPath_ = library->findProductMsiLog(files);
    return msiLogPath_;
}

} // namespace prt
