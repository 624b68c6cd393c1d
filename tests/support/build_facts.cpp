/*
 * Asks the system the facts the header declares: whether this process, or another one by its id,
 * runs under WOW64, and where the 64-bit build of a test double lies for the build that runs.
 */
#include "support/build_facts.h"

#include <windows.h>

#include "base/scoped_handle.h"
#include "support/tool_runner.h"

namespace prt {

bool runsAsWow64Process()
{
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

bool isSixtyFourBitProcess(unsigned long processId)
{
    SYSTEM_INFO system = {};
    GetNativeSystemInfo(&system);
    // Off an x64 machine no process is native 64-bit, so the process is not even opened.
    if (system.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_AMD64) {
        return false;
    }
    // A process that cannot be opened, or whose query fails, gives false.
    ScopedKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    BOOL wow64 = TRUE;
    return process && IsWow64Process(process.get(), &wow64) && !wow64;
}

std::wstring sixtyFourBitDoublePath(const std::wstring& fileName)
{
    return testBinaryFolder() + (kThirtyTwoBitBuild ? L"doubles64\\" : L"") + fileName;
}

} // namespace prt
