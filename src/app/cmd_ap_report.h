#pragma once

#include <map>
#include <string>

#include "app/console/closing_line.h"
#include "app/report_run.h"
#include "report/ap_report.h"

namespace prt {

// The report as the command line asks for it: the option map, and the generation of the report in
// its fixed order of stages, run on the collection it holds.
class CCmdApReport {
public:
    // The report of run: its settings, read before the command line (default settings, when the
    // run needs them, are written into them), the record of how it ended, which the report command
    // notes into, its stage times, the machine description's worker and the files it could not
    // write whole.
    explicit CCmdApReport(ReportRun& run)
        : settings_(run.settings), outcome_(run.outcome), timings_(run.timings), systemInfo_(run.systemInfo),
          unwritten_(run.unwrittenFiles), report_(run.settings, run.systemInfo, run.timings, run.unwrittenFiles)
    {
    }

    CCmdApReport(const CCmdApReport&) = delete;
    CCmdApReport& operator=(const CCmdApReport&) = delete;

    // The report's collection: its exports, contents, archive and where saving put it.
    CApReport& collection() { return report_; }
    const CApReport& collection() const { return report_; }

    // True when the options were read and applied; false means no report is made.
    [[nodiscard]] bool parseCommandLine();
    // False only when default settings were needed and could not be made.
    [[nodiscard]] bool applyOptions();

    // The option's value when it was given with a non-empty value; otherwise fallback.
    std::wstring getOptionValue(const std::wstring& name, const std::wstring& fallback) const;
    // True when the option is absent or empty; otherwise its value read as a decimal number, so
    // "0" clears the flag and any other number sets it (text that is no number reads as 0).
    bool getOptionFlag(const std::wstring& name) const;

    // Runs the report stages in order. How the run ended is in the run's outcome record (the
    // closing line's reason), not in a result.
    void generateReport();

    // Prints what generateReport would put into the report, as text or as JSON, and does nothing
    // else: the working files and dumps the run would make are listed, not made.
    void previewReport(bool json);

    // The path the report is meant for; empty until the report generation has settled it.
    const std::wstring& outputPath() const { return outputPath_; }

private:
    // Why no report can be made for outputPath, found before anything is collected (each with its
    // log line); NoReportReason::None when one can. Writes and deletes nothing.
    NoReportReason checkBeforeCollection(const std::wstring& outputPath);

    CApReportIni& settings_;
    CRunOutcomeRecord& outcome_;
    CStageTimings& timings_;
    CSystemInfoWorker& systemInfo_;
    CUnwrittenFiles& unwritten_;
    CApReport report_;
    // Names keep their leading "/" and compare exactly, case included.
    std::map<std::wstring, std::wstring> options_;
    std::wstring outputPath_;
};

} // namespace prt
