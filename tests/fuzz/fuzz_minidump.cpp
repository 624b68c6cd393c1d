// The minidump reader over any bytes, with the summary's lines about what it found.

#include <cstddef>
#include <cstdint>
#include <string>

#include "decrypt/byte_source.h"
#include "decrypt/minidump_reader.h"
#include "decrypt/report_budget.h"
#include "decrypt/triage_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CMemorySource source(bytes);
    CReportBudget budget;
    const MinidumpFacts facts = readMinidump(source, &budget);
    if (facts.readable) {
        exceptionLine(facts);
        minidumpKind(facts);
        for (const MinidumpModule& module : facts.modules) {
            moduleFileName(module.name);
        }
    }
    return 0;
}
