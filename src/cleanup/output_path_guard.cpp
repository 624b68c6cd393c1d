/*
 * Tells, before anything is written, whether the output path names a file that the end-of-run
 * clean-up would delete: the run's own files first, then only with log deletion enabled client
 * logs in the log folder and engine logs in the engine's folders.
 */
#include "cleanup/output_path_guard.h"

#include "base/full_path.h"
#include "cleanup/log_selection.h"
#include "cleanup/run_files.h"
#include "settings/ap_report_ini.h"
#include "vdi/virtual_desktop.h"

namespace prt {

OutputPathCheck checkOutputPath(const CApReportIni& settings, const std::wstring& outputPath)
{
    // Known before the stages that make them: the dump stage and the worker may not have begun.
    if (const std::optional<RunFile> file = runFileAt(settings, outputPath)) {
        return {OutputPathClash::WorkingFile, file->path};
    }
    if (!settings.isDeleteLogsEnabled()) {
        return {};
    }
    const std::wstring logFolder = settings.getLogDirectory();
    std::wstring name;
    // The reported clash is logFolder followed by the entry name that isEntryOfFolder gave back.
    if (isEntryOfFolder(outputPath, logFolder, name) && isDeletableClientLogName(name)) {
        return {OutputPathClash::DeletedLog, logFolder + name};
    }
    for (const std::wstring& folder : engineLogFolders(settings.getAdditionalPrtPaths())) {
        // IsVirtualisedEnv is tested last, so the desktop is only queried once the path already
        // lies in an engine folder under an engine log name.
        if (isEntryOfFolder(outputPath, folder, name) && isEngineLogName(name) && IsVirtualisedEnv()) {
            return {OutputPathClash::DeletedLog, folder + name};
        }
    }
    return {};
}

} // namespace prt
