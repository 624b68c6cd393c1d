#include "sysinfo/process_dumps.h"

#include <shlobj.h>

#include <cstdint>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/scoped_handle.h"
#include "platform/vosselutils/system_utils.h"
#include "settings/ap_report_ini.h"
#include "sysinfo/dump_file.h"

namespace prt {

DumpStageResult createDumpFiles(const CApReportIni& settings, bool stageFlag, bool dumpCompanion)
{
    DumpStageResult result;
    if (!stageFlag) {
        return result;
    }
    if (settings.isDumpFileDisabled()) {
        writeLogLine(L"No dump file will be created");
        return result;
    }

    const auto keep = [&result](bool collectable, const std::wstring& path) {
        if (!collectable) {
            result.leftOut.insert(path);
        }
    };
    // The 32-bit companion is dumped directly; only when it is not running is the 64-bit one
    // handed to the dump program.
    if (dumpCompanion) {
        const auto companions = vosselutils::SystemUtils::getProcessIDByName(L"dntcolex.exe", true);
        if (!companions.empty()) {
            const std::wstring path = settings.getDntDumpFilePath(false);
            keep(createDumpFileForProcess(companions.front(), path, nullptr), path);
        } else {
            const auto companions64 = vosselutils::SystemUtils::getProcessIDByName(L"dntcolex64.exe", true);
            if (!companions64.empty()) {
                const std::wstring path = settings.getDntDumpFilePath(true);
                keep(createDumpFileFor64BitProcess(companions64.front(), path), path);
            }
        }
    }

    const std::wstring clientDump = makeCrashDumpFilePath(kClientDumpFileName);
    result.clientDump = clientDump;
    const unsigned long exceptionAddress = settings.getExceptionAddress();
    if (exceptionAddress == 0) {
        keep(createDumpFileForProcess(settings.getProcessId(), clientDump, nullptr), clientDump);
        return result;
    }
    // The address lies in the client's address space, so the dump writer reads the record there.
    MINIDUMP_EXCEPTION_INFORMATION exceptionRecord = {};
    exceptionRecord.ThreadId = settings.getExceptionThreadId();
    exceptionRecord.ExceptionPointers =
        reinterpret_cast<PEXCEPTION_POINTERS>(static_cast<std::uintptr_t>(exceptionAddress));
    exceptionRecord.ClientPointers = TRUE;
    keep(createDumpFileForProcess(settings.getProcessId(), clientDump, &exceptionRecord), clientDump);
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

DumpPlan planDumpFiles(const CApReportIni& settings, bool stageFlag, bool dumpCompanion)
{
    DumpPlan plan;
    std::vector<std::wstring>& planned = plan.files;
    if (!stageFlag || settings.isDumpFileDisabled()) {
        return plan;
    }
    if (dumpCompanion) {
        if (!vosselutils::SystemUtils::getProcessIDByName(L"dntcolex.exe", true).empty()) {
            planned.push_back(settings.getDntDumpFilePath(false));
        } else if (!vosselutils::SystemUtils::getProcessIDByName(L"dntcolex64.exe", true).empty()) {
            planned.push_back(settings.getDntDumpFilePath(true));
        }
    }
    plan.clientDump = crashDumpFolder() + kClientDumpFileName;
    // The run dumps only a process it can open; without one it sends a whole dump already there
    // that no earlier run made, or none.
    ScopedKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, settings.getProcessId()));
    if (process || examineExistingDump(plan.clientDump).complete) {
        planned.push_back(plan.clientDump);
    }
    return plan;
}

} // namespace prt
