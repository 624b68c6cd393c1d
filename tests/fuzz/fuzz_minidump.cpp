// The minidump reader over any bytes, with the summary's lines about what it found, and every
// thread's stack walked as a hang's would be.

#include <cstddef>
#include <cstdint>
#include <string>

#include "decrypt/byte_source.h"
#include "decrypt/minidump_reader.h"
#include "decrypt/report_budget.h"
#include "decrypt/stack_walk.h"
#include "decrypt/triage_summary.h"

namespace prt {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CMemorySource source(bytes);
    CReportBudget budget;
    const MinidumpFacts facts = readMinidump(source, &budget);
    if (facts.ok) {
        exceptionLine(facts);
        minidumpKind(facts);
        for (const MinidumpModule& module : facts.modules) {
            moduleFileName(module.name);
        }
        for (const StackWalk& walk : walkStacks(source, facts, true, &budget)) {
            for (const StackFrame& frame : walk.frames) {
                frameName(frame);
            }
        }
    }
    return 0;
}

} // namespace prt
