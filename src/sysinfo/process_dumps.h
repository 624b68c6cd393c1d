#pragma once

#include <windows.h>
#include <dbghelp.h>

#include <set>
#include <string>
#include <vector>

namespace prt {

class CApReportIni;

// The memory dumps of the client and of the sibling meeting product's companion process, taken
// before the report is assembled. Every failure is logged and the run goes on.

// What the dump stage did, for the collection: clientDump is the client's dump file path, which
// the collection takes the dump from (empty when the stage wrote none); leftOut, the dump paths
// whose files stay out of the report (an incomplete file the stage found there and could not
// replace).
struct DumpStageResult {
    std::wstring clientDump;
    std::set<std::wstring> leftOut;
};

// Writes the companion process's dump (when dumpCompanion asks for it, "/dntdmp", and one is
// running) to its path in settings, then the client's (its process and exception from settings)
// into the crash-dump folder. A cleared stage flag writes none and logs nothing.
[[nodiscard]] DumpStageResult createDumpFiles(const CApReportIni& settings, bool stageFlag, bool dumpCompanion);

// Writes a full dump of the process to filePath, with the exception record when one is given. An
// existing complete dump at filePath is kept and used; any other file there is replaced. The dump
// is written beside filePath and takes its name only when it is whole. When it cannot be written a
// message box asks the user to make one by hand; an incomplete file that is still there afterwards
// stays out of the report: false then.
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

// What the dump stage would do, for a run that only looks. files: the dump files createDumpFiles
// would write or use, in its order, without writing them or making their folder (the client's only
// when its process can be opened or a whole dump that no earlier run made is there). clientDump:
// the client's dump file path as createDumpFiles would return it.
struct DumpPlan {
    std::vector<std::wstring> files;
    std::wstring clientDump;
};
DumpPlan planDumpFiles(const CApReportIni& settings, bool stageFlag, bool dumpCompanion);

// The crash-dump folder, ending in a backslash, as the dump stage will use it; nothing is made.
std::wstring crashDumpFolder();

// "Exception Info: (ThreadId)" thread ", (ExceptionPointers)" address in eight upper-case
// hexadecimal digits ", (ClientPointers)1".
std::wstring formatExceptionInfo(unsigned long threadId, unsigned long exceptionPointers);

} // namespace prt
