/*
 * Checks one report and prints a verdict with its exit code. The first word names the report, and
 * a second word, when given, goes to openReportArgument with it. verifyReport then walks the
 * archive under the report's budget. The kept problems are printed, then a count of the rest, then
 * one of three verdicts. A problem outranks a missing manifest, so a report without manifest.json
 * that has a bad entry still ends as not whole.
 */
#include "decrypt/command_messages.h"
#include "decrypt/companion_commands.h"
#include "decrypt/report_opening.h"
#include "decrypt/report_verification.h"
#include "decrypt/text_encoding.h"

namespace prt {

int verifyCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    VerbArguments split;
    if (!splitArguments(arguments, {}, {}, split) || split.words.empty() || split.words.size() > 2) {
        printUsage(err);
        return kExitUsage;
    }
    COpenedReport report;
    std::string why;
    if (!openReportArgument(report, split.words[0], split.words.size() == 2 ? &split.words[1] : nullptr, err, why)) {
        return failWith(err, why + "; the report is not whole");
    }
    const ReportVerification verification = verifyReport(report.archive(), &report.budget());
    // A budget exceeded while verifying leaves the result incomplete, so no verdict is printed at
    // all and the run fails.
    if (report.budget().exceeded()) {
        return failWith(err, report.budget().exceededLine() + "; it was not verified");
    }
    for (const std::string& problem : verification.problems) {
        out << "problem: " << problem << "\n";
    }
    // problems may hold fewer than problemCount counts: with 40 counted and 32 kept, the line
    // reads "and 8 more".
    if (verification.problemCount > verification.problems.size()) {
        out << "problem: and " << verification.problemCount - verification.problems.size() << " more\n";
    }
    const std::string name = printable(report.name());
    const std::string entries = std::to_string(verification.entries) + " entries";
    // The verdict lists only the number of entries read, since the problems themselves were
    // printed above.
    if (verification.problemCount > 0) {
        out << "not whole: " << name << " has " << verification.problemCount << " problem"
            << (verification.problemCount == 1 ? "" : "s") << " (" << entries << " read)\n";
        return kExitFailed;
    }
    if (!verification.hasManifest) {
        out << "older report: " << name << " has no manifest.json; its structure and the CRC-32 of all " << entries
            << " are right, but whether anything is missing cannot be told\n";
        return kExitOlderReport;
    }
    out << "whole: " << name << ", " << entries << ", every one as its manifest lists it (size, CRC-32, SHA-256)\n";
    return kExitDone;
}

} // namespace prt
