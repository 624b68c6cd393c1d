#pragma once

#include <windows.h>
#include <dbghelp.h>

#include <string>
#include <vector>

#include "sysinfo/dump_plan.h"

namespace prt {

class CApReportIni;

// The memory dumps of the client and of the sibling meeting product's companion process, taken
// before the report is assembled. Every failure is logged and the run goes on.

// What the dump stage did, for the collection and the clean-up: the dumps the report holds, in the
// collection's order (the plan's entries less those the stage could not write, an earlier run's
// dump at the name it was set aside under).
struct DumpStageResult {
    std::vector<ReportDump> dumps;
};

// Carries out the plan (planDumps): sets the earlier runs' dumps aside, then writes the companion
// process's dump and the client's (its exception from settings) into the crash-dump folder. A plan
// whose stage is off does nothing and logs nothing.
[[nodiscard]] DumpStageResult createDumpFiles(const CApReportIni& settings, const DumpPlan& plan);

// Writes a full dump of the process to filePath, with the exception record when one is given. An
// existing complete dump at filePath is kept and used; any other file there is replaced. The dump
// is written beside filePath and takes its name only when it is whole; one an earlier run made is
// never written over (false). When it cannot be written a message box asks the user to make one by
// hand; an incomplete file that is still there afterwards stays out of the report: false then.
// When the process cannot be opened, true only for a complete dump that no run of the tool made.
[[nodiscard]] bool createDumpFileForProcess(unsigned long processId, const std::wstring& filePath,
    const MINIDUMP_EXCEPTION_INFORMATION* exceptionRecord);

// Has the dump program "x64\Ravik.exe" beside the tool write a full dump of a 64-bit process; its
// output goes to the diagnostic log. The program writes beside filePath, and its dump takes that
// name only when the program succeeded within its time and the dump is whole. False when the file
// at filePath stays out of the report, as createDumpFileForProcess.
[[nodiscard]] bool createDumpFileFor64BitProcess(unsigned long processId, const std::wstring& filePath);

// The client's dump file name in the crash-dump folder.
inline constexpr wchar_t kClientDumpFileName[] = L"fulldump.dmp";

// Local application data + "\Ormel\Merovan\Vossel\Crash Dump\" + fileName, with the folder made.
std::wstring makeCrashDumpFilePath(const std::wstring& fileName);

// The crash-dump folder, ending in a backslash, as the dump stage will use it; nothing is made.
std::wstring crashDumpFolder();

// "Exception Info: (ThreadId)" thread ", (ExceptionPointers)" address in eight upper-case
// hexadecimal digits ", (ClientPointers)1".
std::wstring formatExceptionInfo(unsigned long threadId, unsigned long exceptionPointers);

} // namespace prt
