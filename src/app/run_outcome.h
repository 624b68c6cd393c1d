#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/console/closing_line.h"
#include "report/ap_report.h"
#include "report/report_contents.h"
#include "settings/ap_report_ini.h"

namespace prt {

// The small record of how the run ended, kept while it runs and said in the closing line. The run
// owns one; the run sequence and the report command note into it at the few places where a run
// stops or the report moves on.
class CRunOutcomeRecord {
public:
    CRunOutcomeRecord() = default;
    CRunOutcomeRecord(const CRunOutcomeRecord&) = delete;
    CRunOutcomeRecord& operator=(const CRunOutcomeRecord&) = delete;

    // Notes why no report will be made; the first reason noted is the one the closing line gives.
    // outputPath, when given, is the path the report was meant for.
    void noteNoReport(NoReportReason reason, const std::wstring& outputPath = L"");

    // Notes the collection's result: when it could begin the archive, the number of entries of the
    // finished archive is kept for the closing line.
    void noteCollection(CollectionResult result, const CZipArchive& archive);

    // Notes how much the report was meant to hold and could not (material left out on purpose does
    // not count), and whether it lacks its manifest: the closing line tells both.
    void noteLeftOut(const ReportContents& contents);

    // Notes whether the report's move reached outputPath. When it did not and no reason was noted
    // yet, the reason is found here: no certificate for the encryption settings ask for, nothing
    // saved, or the move.
    void noteReportMove(const CApReport& report, const CApReportIni& settings, const std::wstring& outputPath);

    // The record as it stands.
    const RunOutcome& outcome() const { return outcome_; }

private:
    RunOutcome outcome_;
};

class CConsoleProgress;

// Writes the closing line for the record to the standard output (nothing when it has no handle),
// after ending a line that progress left open.
void printClosingLine(const CRunOutcomeRecord& record, CConsoleProgress& progress);

// Prints the closing line for the run's record when the run ends, on whichever path it ends. Made
// first thing in the run, it looks at both standard streams before the run opens any handle of its
// own: a handle value that a parent copied without passing the handle on could later name one of
// the run's own files.
class CClosingLine {
public:
    CClosingLine(const CRunOutcomeRecord& record, CConsoleProgress& progress);
    ~CClosingLine() { printClosingLine(record_, progress_); }
    CClosingLine(const CClosingLine&) = delete;
    CClosingLine& operator=(const CClosingLine&) = delete;

private:
    const CRunOutcomeRecord& record_;
    CConsoleProgress& progress_;
};

// The number of entries that a zip archive's end record gives (the zip64 one when the archive has
// it); nothing when data does not end in an end record.
std::optional<std::uint64_t> countArchiveEntries(const unsigned char* data, std::size_t length);

} // namespace prt
