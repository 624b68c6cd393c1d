#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "crafted_reports.h"
#include "decrypt/report_budget.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace prt {

namespace {

// Each crafted report run as support staff run it: the clear refusal (or the bounded page), the
// process's peak memory under the budget, nothing written but what the run may write, and nothing
// that steers a terminal. How long each took is printed, never asserted.
TEST(CraftedReports, EachEndsWithItsClearLineWithinTheBudgetAndWritesNothingElse)
{
    for (const CraftedCase& c : craftedCases()) {
#ifdef _WIN32
        if (c.nativeOnly) {
            std::printf("[ skipped  ] %s: natively only\n", c.name.c_str());
            continue;
        }
#endif
        CScratchFolder scratch;
        const CraftedRun run = c.make(scratch.path());
        const std::set<std::string> before = filesBelow(scratch.path());
        const auto start = std::chrono::steady_clock::now();
        const ProgramRun result = runProgram(companionProgram(), run.arguments, scratch.path());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ measured ] %s: %.2f s, peak memory %.1f MiB\n", c.name.c_str(), seconds,
            static_cast<double>(result.peakMemoryBytes) / (1 << 20));
        std::fflush(stdout);

        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.out.substr(0, 4000) << result.err;
        EXPECT_NE((result.out + result.err).find(c.expected), std::string::npos)
            << c.name << "\n" << result.out.substr(0, 4000) << result.err;
        EXPECT_FALSE(holdsTerminalControls(result.out + result.err)) << c.name;
        EXPECT_GT(result.peakMemoryBytes, 0u) << c.name;
        EXPECT_LT(result.peakMemoryBytes, c.mostPeakBytes ? c.mostPeakBytes : CReportBudget::kPeakBytes) << c.name;

        std::set<std::string> allowed = before;
        allowed.insert(run.outputs.begin(), run.outputs.end());
        for (const std::string& file : filesBelow(scratch.path())) {
            EXPECT_TRUE(allowed.count(file)) << c.name << ": wrote " << file;
        }
        if (c.mostOutputBytes > 0) {
            EXPECT_LT(result.out.size(), c.mostOutputBytes) << c.name;
            for (const std::string& output : run.outputs) {
                EXPECT_LT(readBytes(scratch / output).size(), c.mostOutputBytes) << c.name << ": " << output;
            }
        }
    }
}

} // namespace

} // namespace prt
