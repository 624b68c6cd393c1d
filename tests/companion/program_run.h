#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace prt {

// The companion run as support staff run it, one process per run, on either platform.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::uint64_t peakMemoryBytes = 0; // the process's peak, as the companion reports it (see below)
};

// The companion built beside this test program.
std::filesystem::path companionProgram();

// Runs program with the arguments (UTF-8), its streams kept in files of scratch; waits for it.
// The program is asked (VOSSEL_PRT_TEST_PEAK_MEMORY) to report its own peak memory as its last
// line on the error stream, which is taken out of err: the system's counters for a spawned child
// also count the test program that spawned it, and under Wine they are gone once it ends.
ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const std::filesystem::path& scratch);

// The peak a run's error stream reports, taken out of it.
std::uint64_t takePeakMemoryLine(std::string& err);

} // namespace prt
