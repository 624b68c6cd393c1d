/*
 * Runs the summary verb. Several report words are passed to summaryManyCommand. Otherwise one
 * report, with an optional key as the second word, is opened, summarised and written as text, JSON
 * or an HTML page. JSON goes to out even when a page is written, while text goes to out only when
 * neither --json nor --html is given.
 */
#include "decrypt/command_messages.h"
#include "decrypt/companion_commands.h"
#include "decrypt/file_access.h"
#include "decrypt/output_file.h"
#include "decrypt/report_batch.h"
#include "decrypt/report_opening.h"
#include "decrypt/text_encoding.h"
#include "decrypt/triage_summary.h"

namespace prt {

int summaryCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    VerbArguments split;
    // --json and --threads are flags and --html takes a value. A command with no words at all is a
    // usage error.
    if (!splitArguments(arguments, {"--json", "--threads"}, {"--html"}, split) || split.words.empty()) {
        printUsage(err);
        return kExitUsage;
    }
    const std::optional<std::string> html = split.value("--html");
    std::vector<std::string> reports;
    std::optional<std::string> key;
    if (splitManyReportWords(split.words, reports, key)) {
        // --threads applies to one report only, so with several reports it is refused rather than
        // ignored.
        if (split.has("--threads")) {
            writeFailureLine(err, "--threads walks every thread of one report's dumps; name one report");
            return kExitUsage;
        }
        return summaryManyCommand(reports, key, split.has("--json"), html, out, err);
    }
    if (split.words.size() > 2) {
        printUsage(err);
        return kExitUsage;
    }
    // An output is never an input: the page may not take the place of the report or the key.
    if (html) {
        for (const std::string& input : split.words) {
            if (isSameFile(pathFromUtf8(*html), pathFromUtf8(input))) {
                return failWith(err, "the page would replace " + input + ", the report or its key; choose another name");
            }
        }
    }
    COpenedReport report;
    std::string why;
    if (!openReportArgument(report, split.words[0], split.words.size() == 2 ? &split.words[1] : nullptr, err, why)) {
        return failWith(err, why);
    }
    const TriageSummary summary = summariseReport(report, split.has("--threads"));
    // A summary cut short by the budget is not output at all, so an incomplete page is never
    // written.
    if (report.budget().exceeded()) {
        return failWith(err, report.budget().exceededLine() + "; no page was made");
    }
    if (html) {
        const std::string page = summaryHtml(summary);
        if (!writeOutputFile(pathFromUtf8(*html), page.data(), page.size(), true)) {
            return failWith(err, "cannot write " + *html);
        }
        err << "VosselPRTDecrypt: wrote " << *html << "\n";
    }
    if (split.has("--json")) {
        out << summaryJson(summary);
    } else if (!html) {
        out << summaryText(summary);
    }
    return kExitDone;
}

} // namespace prt
