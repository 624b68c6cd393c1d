#include "cleanup/log_deletion.h"

#include <windows.h>

#include <functional>
#include <map>
#include <sstream>

#include "base/diagnostic_log.h"
#include "base/full_path.h"
#include "base/link_safe_files.h"
#include "base/scoped_find_handle.h"
#include "base/scoped_handle.h"
#include "base/test_setting.h"
#include "cleanup/delivered_files.h"
#include "cleanup/log_selection.h"
#include "cleanup/run_files.h"
#include "settings/ap_report_ini.h"
#include "vdi/virtual_desktop.h"

namespace prt {

namespace {

// keptOutput, in every function below, is the report's own path, which no deletion of the
// clean-up may take, however it is spelt.
// A link at path goes as a link; what it points to stays. One that cannot go stays without a word,
// as the working files always have.
void deleteIfNamed(const std::wstring& path, const std::wstring& keptOutput)
{
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES || isSamePath(path, keptOutput)) {
        return;
    }
    DWORD error = ERROR_SUCCESS;
    static_cast<void>(deleteEntry(path, error));
}

// Calls remove with every entry name of folder (which ends in a backslash) that selected takes,
// and whether it is a folder. Sub-folders are listed like files and never entered; a folder that
// cannot be searched is skipped.
void forEachSelectedEntry(const std::wstring& folder, const std::function<bool(const std::wstring&)>& selected,
    const std::function<void(const std::wstring&, bool)>& remove)
{
    WIN32_FIND_DATAW entry = {};
    ScopedFindHandle search(FindFirstFileW((folder + L"*").c_str(), &entry));
    if (!search) {
        return;
    }
    do {
        if (selected(entry.cFileName)) {
            remove(entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        }
    } while (FindNextFileW(search.get(), &entry));
}

// A log goes only when the delivered report holds it byte for byte: one left out (unreadable, no
// room), written to since it was collected, or held open by another program stays, with one line
// saying why. It is opened once, with a share mode that lets no writer in, compared through that
// handle and deleted through it: a line the client appends meanwhile can land neither in the
// compared bytes nor in a deleted file. A link named like a log stays: the file it points to is
// not the client's log to delete, and the link is all that says where it is. A sub-folder named
// like a log is tried like a file, and fails.
void deleteLogIfDelivered(const CDeliveredFiles& delivered, const std::wstring& keptOutput, const std::wstring& path,
    bool isFolder, const std::function<void(DWORD)>& failed)
{
    if (isSamePath(path, keptOutput)) {
        return;
    }
    if (isFolder) {
        if (!DeleteFileW(path.c_str())) {
            failed(GetLastError());
        }
        return;
    }
    std::wstring why = delivered.whyKept(path, DeliveredMatch::Held);
    if (why.empty()) {
        const EntryHandle log = openEntry(path, GENERIC_READ | DELETE, FILE_SHARE_READ, FILE_FLAG_SEQUENTIAL_SCAN);
        if (!log.file) {
            if (log.error != ERROR_SHARING_VIOLATION) {
                failed(log.error);
                return;
            }
            // A writer, or a reader that lets no one delete the file meanwhile: which, the system
            // does not say.
            why = L"another program has it open";
        } else if (log.opened == OpenedEntry::ALink) {
            why = L"it is a link to another file";
        } else if (log.opened == OpenedEntry::Unknown) {
            why = L"the system cannot say which file it names";
        } else {
            why = delivered.whyKeptOpen(path, log.file.get());
            if (why.empty()) {
                FILE_DISPOSITION_INFO disposition = {TRUE};
                if (!SetFileInformationByHandle(log.file.get(), FileDispositionInfo, &disposition, sizeof(disposition))) {
                    failed(GetLastError());
                }
                return;
            }
        }
    }
    writeLogLine(L"Log file kept, " + why + L": " + path);
}

void deleteClientLogs(const std::wstring& folder, const CDeliveredFiles& delivered, const std::wstring& keptOutput)
{
    // An empty setting would make the search pattern "*" in whatever the current folder is.
    if (folder.empty()) {
        return;
    }
    forEachSelectedEntry(folder, isDeletableClientLogName, [&](const std::wstring& name, bool isFolder) {
        deleteLogIfDelivered(delivered, keptOutput, folder + name, isFolder, [](DWORD error) {
            writeErrorLogLine(L"Failed to delete file", error);
        });
    });
}

void deleteEngineLogs(const std::map<std::wstring, std::wstring>& furtherPaths, const CDeliveredFiles& delivered,
    const std::wstring& keptOutput)
{
    for (const std::wstring& folder : engineLogFolders(furtherPaths)) {
        forEachSelectedEntry(folder, isEngineLogName, [&](const std::wstring& name, bool isFolder) {
            deleteLogIfDelivered(delivered, keptOutput, folder + name, isFolder, [&](DWORD error) {
                std::wostringstream message;
                message << L"Failed to delete file: " << folder << name << L" , Error(fail=0): " << error;
                writeLogLine(message.str());
            });
        });
    }
}

// A dump may be one the user made by hand, or a crash-time one that cannot be made again: it goes
// only when the delivered report holds it whole. Only the dumps this run took or used are asked
// about: one it never looked at (no dumps asked for) is no business of its clean-up.
void deleteDeliveredDump(const CDeliveredFiles& delivered, const std::wstring& keptOutput, bool reportReachedOutput,
    const std::wstring& path)
{
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    const std::wstring why = delivered.whyKept(path, DeliveredMatch::SameSize);
    if (why.empty()) {
        deleteIfNamed(path, keptOutput);
    } else if (reportReachedOutput) {
        writeLogLine(L"Dump file kept, " + why + L": " + path);
    }
}

} // namespace

void cleanUpAfterReport(const CApReportIni& settings, const std::wstring& temporaryReportPath,
    bool reportReachedOutput, const std::wstring& outputPath, const ReportContents& contents,
    const std::vector<std::wstring>& dumps, std::optional<int> engineCollectStatus)
{
    const CDeliveredFiles delivered(contents, reportReachedOutput);
    std::wstring log;
    for (const RunFile& file : runFiles(settings)) {
        switch (file.kind) {
        case RunFileKind::Working:
            deleteIfNamed(file.path, outputPath);
            break;
        case RunFileKind::Dump:
            break;
        case RunFileKind::Log:
            log = file.path;
            break;
        }
    }
    for (const std::wstring& dump : dumps) {
        deleteDeliveredDump(delivered, outputPath, reportReachedOutput, dump);
    }

    if (!reportReachedOutput) {
        // Without a report at the output path, the report left in the temporary folder, the
        // diagnostic log that says why, and the client's logs are all the user has.
        if (!temporaryReportPath.empty() && GetFileAttributesW(temporaryReportPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
            writeLogLine(L"The report did not reach the output path and is kept at " + temporaryReportPath);
        }
        if (settings.isDeleteLogsEnabled()) {
            writeLogLine(L"No report reached the output path: the log files are kept.");
        }
        return;
    }
    deleteIfNamed(temporaryReportPath, outputPath);
    // The log grows after it was collected: that the report holds it is enough.
    const std::wstring logKept = delivered.whyKept(log, DeliveredMatch::Held);
    if (logKept.empty()) {
        deleteIfNamed(log, outputPath);
    } else {
        writeLogLine(L"The diagnostic log is kept, " + logKept);
    }

    if (!settings.isDeleteLogsEnabled()) {
        return;
    }
    // The diagnostic log went with the working files: these lines begin a new one.
    writeLogLine(L"Deleting Log files");
    // Tests change a log here, between its collection and its check, as a client writing on would.
    runTestCommand(L"VOSSEL_PRT_TEST_BEFORE_LOG_CHECK");
    deleteClientLogs(settings.getLogDirectory(), delivered, outputPath);

    if (!IsVirtualisedEnv()) {
        return;
    }
    // The engine's logs are only the user's to lose when the engine collected them in this run.
    if (engineCollectStatus != 0) {
        const std::optional<int>& status = engineCollectStatus;
        writeLogLine(status ? L"Pellow HVD Log files kept: collecting them gave status " + std::to_wstring(*status)
                            : std::wstring(L"Pellow HVD Log files kept: they were not collected in this run"));
        return;
    }
    writeLogLine(L"Deleting Pellow HVD Log files");
    deleteVirtualDesktopLogs();
    writeLogLine(L"Deleting Pellow HVD Log files");
    deleteEngineLogs(settings.getAdditionalPrtPaths(), delivered, outputPath);
}

} // namespace prt
