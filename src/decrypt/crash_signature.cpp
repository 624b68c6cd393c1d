#include "decrypt/crash_signature.h"

#include "decrypt/triage_summary.h"

std::string crashSignature(const TriageSummary& summary)
{
    // The dump with the exception speaks for the report; without one, the first readable dump is
    // a hang.
    const SummaryDump* chosen = nullptr;
    for (const SummaryDump& dump : summary.dumps) {
        if (dump.facts.readable && dump.facts.exception) {
            chosen = &dump;
            break;
        }
        if (!chosen && dump.facts.readable) {
            chosen = &dump;
        }
    }
    if (!chosen) {
        return "";
    }
    if (!chosen->facts.exception) {
        return "hang";
    }
    const MinidumpException& exception = *chosen->facts.exception;
    const MinidumpModule* module = moduleAt(chosen->facts, exception.address);
    return hex32(exception.code) + " " + (module ? moduleFileName(module->name) : std::string("(no module)"));
}
