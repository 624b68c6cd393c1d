#include "sysinfo/process_dumps.h"

#include <shlobj.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/scoped_handle.h"
#include "settings/ap_report_ini.h"
#include "sysinfo/dump_file.h"

namespace prt {

namespace {

// Moves each earlier run's dump to the name the plan gave it, never over another file, and gives
// where each now lies. One that stays where it is is not there: the report then does not hold it,
// and no dump is written over it.
std::map<std::wstring, std::wstring> setEarlierDumpsAside(const std::vector<EarlierDump>& earlier)
{
    std::map<std::wstring, std::wstring> setAside;
    for (const EarlierDump& dump : earlier) {
        if (dump.asidePath == dump.path) {
            setAside[dump.path] = dump.asidePath;
        } else if (MoveFileExW(dump.path.c_str(), dump.asidePath.c_str(), MOVEFILE_WRITE_THROUGH)) {
            writeLogLine(L"dump file exists but an earlier run made it, it is set aside as " + dump.asidePath
                + L" for the report: " + dump.path);
            setAside[dump.path] = dump.asidePath;
        } else {
            writeErrorLogLine(L"Failed to set aside the dump file of an earlier run " + dump.path, GetLastError());
        }
    }
    return setAside;
}

} // namespace

DumpStageResult createDumpFiles(const CApReportIni& settings, const DumpPlan& plan)
{
    DumpStageResult result;
    if (plan.stage != DumpPlan::Stage::On) {
        if (plan.stage == DumpPlan::Stage::Disabled) {
            writeLogLine(L"No dump file will be created");
        }
        // Only files found at the companion's dump paths: nothing to write.
        result.dumps = plan.entries;
        return result;
    }
    const std::map<std::wstring, std::wstring> setAside = setEarlierDumpsAside(plan.earlier);

    std::set<std::wstring> notWritten;
    if (plan.companion) {
        const CompanionDump& companion = *plan.companion;
        const bool written = companion.throughDumpProgram
            ? createDumpFileFor64BitProcess(companion.processId, companion.path)
            : createDumpFileForProcess(companion.processId, companion.path, nullptr);
        if (!written) {
            notWritten.insert(companion.path);
        }
    }

    const unsigned long exceptionAddress = settings.getExceptionAddress();
    // The address lies in the client's address space, so the dump writer reads the record there.
    MINIDUMP_EXCEPTION_INFORMATION exceptionRecord = {};
    exceptionRecord.ThreadId = settings.getExceptionThreadId();
    exceptionRecord.ExceptionPointers =
        reinterpret_cast<PEXCEPTION_POINTERS>(static_cast<std::uintptr_t>(exceptionAddress));
    exceptionRecord.ClientPointers = TRUE;
    // The plan only looked: the crash-dump folder is made now.
    const std::wstring clientDump = makeCrashDumpFilePath(kClientDumpFileName);
    if (!createDumpFileForProcess(settings.getProcessId(), clientDump,
            exceptionAddress != 0 ? &exceptionRecord : nullptr)) {
        notWritten.insert(clientDump);
    }

    for (const ReportDump& dump : plan.entries) {
        if (dump.entryName.empty()) {
            if (!notWritten.count(dump.path)) {
                result.dumps.push_back(dump);
            }
            continue;
        }
        if (const auto aside = setAside.find(dump.path); aside != setAside.end()) {
            result.dumps.push_back({aside->second, dump.entryName, dump.account});
        }
    }
    return result;
}

std::wstring crashDumpFolder()
{
    std::vector<wchar_t> localAppData(MAX_PATH, L'\0');
    SHGetSpecialFolderPathW(nullptr, localAppData.data(), CSIDL_LOCAL_APPDATA, TRUE);
    return std::wstring(localAppData.data()) + L"\\Ormel\\Merovan\\Vossel\\Crash Dump\\";
}

std::wstring makeCrashDumpFilePath(const std::wstring& fileName)
{
    const std::wstring folder = crashDumpFolder();
    SHCreateDirectoryExW(nullptr, folder.substr(0, folder.size() - 1).c_str(), nullptr);
    return folder + fileName;
}

} // namespace prt
