// VosselPRTDecrypt: the support staff's companion for problem reports; see companion_commands.h.
// Windows hands the arguments over as UTF-16; the companion works in UTF-8 everywhere.

#include <windows.h>
#include <psapi.h>

#include <iostream>
#include <string>
#include <vector>

#include "decrypt/companion_commands.h"

using namespace prt;

namespace {

std::string utf8(const wchar_t* text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) {
        return {};
    }
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    out.pop_back();
    return out;
}

// The process's peak working set, for the tests of the report budget.
unsigned long long peakMemoryBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) ? counters.PeakWorkingSetSize : 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(utf8(argv[i]));
    }
    const int status = runCompanion(arguments, std::cout, std::cerr);
    std::cout.flush();
    // For the tests of the report budget, which hold the companion's peak against it.
    if (GetEnvironmentVariableW(L"VOSSEL_PRT_TEST_PEAK_MEMORY", nullptr, 0) > 0) {
        std::cerr << "VosselPRTDecrypt: peak memory " << peakMemoryBytes() << " bytes\n";
    }
    return status;
}
