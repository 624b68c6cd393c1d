// VosselPRTDecrypt: the support staff's companion for problem reports; see companion_commands.h.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "decrypt/companion_commands.h"

using namespace prt;

namespace {

// The process's peak resident memory as the kernel counts it for this program alone (not for
// what ran in the process before it, as the rusage of a spawned child also counts).
unsigned long long peakMemoryBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = runCompanion(arguments, std::cout, std::cerr);
    std::cout.flush();
    // For the tests of the report budget, which hold the companion's peak against it.
    if (std::getenv("VOSSEL_PRT_TEST_PEAK_MEMORY")) {
        std::cerr << "VosselPRTDecrypt: peak memory " << peakMemoryBytes() << " bytes\n";
    }
    return status;
}
