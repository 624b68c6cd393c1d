/*
 * Resolves the two WOW64 entry points of ntdll once, in the constructor, and answers the census's
 * questions about the process through them and two kernel32 calls. A missing entry point leaves
 * its pointer null, and the query that uses it then returns false.
 */
#include "sysinfo/wow64_process_source.h"

namespace prt {

namespace {

template <typename Function>
Function findNtdllFunction(const char* name)
{
    // ntdll is always mapped, so no load is needed and no reference is taken that would need
    // freeing.
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll) {
        return nullptr;
    }
    // Through void*: GetProcAddress's own function type matches none of these.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

} // namespace

CWow64ProcessSource::CWow64ProcessSource(HANDLE process)
    : process_(process),
      queryInformation64_(findNtdllFunction<QueryInformation64>("NtWow64QueryInformationProcess64")),
      readVirtualMemory64_(findNtdllFunction<ReadVirtualMemory64>("NtWow64ReadVirtualMemory64"))
{
}

bool CWow64ProcessSource::isWow64Process()
{
    BOOL wow64 = FALSE;
    // False also when the call itself fails, not only when the process is native.
    return IsWow64Process(process_, &wow64) && wow64;
}

bool CWow64ProcessSource::isNativeAmd64()
{
    SYSTEM_INFO system = {};
    GetNativeSystemInfo(&system);
    return system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

bool CWow64ProcessSource::queryBasicInformation64(unsigned char* record, std::uint32_t size)
{
    constexpr ULONG kProcessBasicInformation = 0;
    // Class 0 asks for the basic information record, which must fit in size bytes; only a status
    // of 0 counts as success.
    return queryInformation64_ && queryInformation64_(process_, kProcessBasicInformation, record, size, nullptr) == 0;
}

bool CWow64ProcessSource::readMemory64(std::uint64_t address, void* buffer, std::uint64_t size)
{
    return readVirtualMemory64_ && readVirtualMemory64_(process_, address, buffer, size, nullptr) == 0;
}

} // namespace prt
