/*
 * Drives one run of the report command. It reads the command line and settings, making defaults
 * when the ini file is missing, then checks before collection whether a report could be made at
 * the output path. It then runs the dump, machine-description, collection, saving and move stages,
 * each timed into timings_. Refusals are recorded in outcome_ as a NoReportReason rather than
 * thrown. previewReport applies the same checks and dump plan, and collects into a CPreviewSink to
 * print what a run would gather and where, without the dump, census or saving stages.
 */
#include "app/cmd_ap_report.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>
#include <set>
#include <sstream>

#include "app/console/console_output.h"
#include "app/console/console_progress.h"
#include "app/console/preview_listing.h"
#include "app/console/usage.h"
#include "app/run_outcome.h"
#include "base/diagnostic_log.h"
#include "base/run_file_names.h"
#include "base/stage_guard.h"
#include "base/temp_folder.h"
#include "cleanup/leftover_files.h"
#include "cleanup/output_path_guard.h"
#include "cleanup/run_files.h"
#include "crypto/output_file.h"
#include "report/preview_sink.h"
#include "platform/vosselutils/command_line_parser.h"
#include "settings/ap_report_ini.h"
#include "settings/ap_report_ini_default.h"
#include "sysinfo/gdi_census.h"
#include "sysinfo/process_dumps.h"
#include "sysinfo/system_info_worker.h"

namespace prt {

namespace {

std::wstring defaultOutputPath()
{
    // The default output is the default report file name inside the temporary folder.
    return getTempFolder(512) + kDefaultReportFileName;
}

} // namespace

bool CCmdApReport::parseCommandLine()
{
    // The whole command line is logged before it is parsed.
    writeLogLine(std::wstring(L"cmd line : ") + GetCommandLineW());

    CWinCommandLineParser parser(nullptr);
    if (!parser.init()) {
        outcome_.noteNoReport(NoReportReason::CommandLineUnreadable);
        printUsage();
        return false;
    }
    options_ = parser.getOptions();
    // The options reach the report before the settings are checked, and that check can still
    // refuse the run.
    report_.setRunOptions(options_);
    return applyOptions();
}

bool CCmdApReport::applyOptions()
{
    if (!settings_.iniFileExists()) {
        writeLogLine(L"vossel generated 'VosselPRT.ini' doesn't exist. use default setting by CApReportIniDefault.");
        const CApReportIniDefault defaults;
        if (!defaults.generateDefaultSettings(settings_)) {
            writeLogLine(L"Fails to generate default vossel prt ini setting. cancel to generate PRT.");
            outcome_.noteNoReport(NoReportReason::NoSettings);
            return false;
        }
    }
    report_.setAttachedFile(getOptionValue(L"/attach", L""));
    return true;
}

std::wstring CCmdApReport::getOptionValue(const std::wstring& name, const std::wstring& fallback) const
{
    const auto found = options_.find(name);
    // A missing option and an option with an empty value both give the fallback; for example,
    // "/file" with no value uses the default path.
    if (found == options_.end() || found->second.empty()) {
        return fallback;
    }
    return found->second;
}

bool CCmdApReport::getOptionFlag(const std::wstring& name) const
{
    const auto found = options_.find(name);
    // A missing or valueless flag counts as on. Otherwise its value is read as a decimal number,
    // and 0 or text that is not a number means off.
    if (found == options_.end() || found->second.empty()) {
        return true;
    }
    return std::wcstol(found->second.c_str(), nullptr, 10) != 0;
}

void CCmdApReport::previewReport(bool json)
{
    const std::wstring outputPath = getOptionValue(L"/file", defaultOutputPath());
    // A refusal here is printed with control characters escaped, and nothing is collected.
    const NoReportReason refused = checkBeforeCollection(outputPath);
    if (refused != NoReportReason::None) {
        writeConsoleText(STD_OUTPUT_HANDLE, L"No report would be made: " + escapeConsoleControls(reasonText(refused, outputPath)) + L"\r\n");
        return;
    }
    // These are files the run writes itself before collection; they are handed to the sink along
    // with the fixed entry names.
    std::set<std::wstring> planned = {settings_.getCommentFilePath(), settings_.getMetadataFilePath(),
        systemInfo_.presetFilePath(), getLogFilePath()};
    // The GDI file is listed only when a census would write one for the settings' process.
    if (gdiCensusWouldWrite(settings_.getProcessId())) {
        planned.insert(settings_.getGdiFilePath());
    }
    // The very plan the run would carry out: the same dumps, under the same names.
    const DumpPlan dumps = planDumps(settings_, getOptionFlag(L"/fulldump"), getOptionFlag(L"/dntdmp"));
    for (const ReportDump& dump : dumps.entries) {
        if (dump.entryName.empty()) {
            planned.insert(dump.path);
        }
    }
    report_.setDumps(dumps.entries);
    CPreviewSink sink(planned, report_.fixedEntryNames());
    report_.collectInto(sink);
    // The manifest is added as a generated entry after everything else has been collected.
    sink.addGenerated(kManifestEntryName);
    if (json) {
        writeConsoleUtf8(STD_OUTPUT_HANDLE, manifestJson(sink.contents(), report_.manifestFacts(), false));
        return;
    }
    writeConsoleText(STD_OUTPUT_HANDLE, previewListing(sink.contents(), outputPath));
}

NoReportReason CCmdApReport::checkBeforeCollection(const std::wstring& outputPath)
{
    // A report that the clean-up of this very run would delete is no report.
    const OutputPathCheck check = checkOutputPath(settings_, outputPath);
    if (check.clash != OutputPathClash::None) {
        writeLogLine(L"output file[" + outputPath + L"] would be deleted at the end of the run as " + check.clashesWith
            + L". no report is made.");
        return check.clash == OutputPathClash::WorkingFile ? NoReportReason::OutputIsWorkingFile
                                                           : NoReportReason::OutputIsDeletedLog;
    }

    // A file already at the output path stays until a finished report replaces it: a run that
    // makes no report must not cost the user that file (which may even be one to collect).
    if (PathFileExistsW(outputPath.c_str())) {
        // mayReplaceOutputFile is consulted only when /overwrite is on. With the flag off the
        // reason is OutputFileKept; with it on but the file not replaceable, it is
        // OutputFileNotReplaceable.
        if (!getOptionFlag(L"/overwrite") || !mayReplaceOutputFile(outputPath)) {
            std::wostringstream message;
            message << L"output file[" << outputPath << L"] exists, fails to delete. exit application.";
            writeLogLine(message.str());
            return getOptionFlag(L"/overwrite") ? NoReportReason::OutputFileNotReplaceable
                                                : NoReportReason::OutputFileKept;
        }
    }

    // The report is saved in the temporary folder under its own name before it moves: a name that
    // does not fit there is known now, not after the whole collection.
    const std::wstring temp = getTempFolder(MAX_PATH);
    // The name checked is the archive name the report would get at this moment.
    const std::wstring reportName = report_.identity().archiveFileNameNow();
    if (!hasRoomForReport(temp, reportName, settings_.isPrtEncryptionEnabled())) {
        writeLogLine(L"Temporary report path too long: " + temp + reportName);
        return NoReportReason::NoRoomForReportName;
    }
    return NoReportReason::None;
}

void CCmdApReport::generateReport()
{
    const std::wstring outputPath = getOptionValue(L"/file", defaultOutputPath());
    // outputPath_ is set before the check, so it holds the path even for a refused run.
    outputPath_ = outputPath;
    const NoReportReason refused = checkBeforeCollection(outputPath);
    if (refused != NoReportReason::None) {
        outcome_.noteNoReport(refused, outputPath);
        return;
    }
    // What a killed run left beside the dumps and the output goes before this run writes its own.
    std::vector<std::wstring> staged = {outputPath};
    for (const RunFile& file : runFiles(settings_)) {
        if (file.kind == RunFileKind::Dump) {
            staged.push_back(file.path);
        }
    }
    // This runs only after the checks pass, so a refused run touches no files.
    removeLeftoverStagingFiles(staged);

    reportStage(RunStage::Dumps);
    runStage(timings_, L"process dumps", [&] {
        // The same flags as in previewReport give the same dump plan.
        const DumpPlan plan = planDumps(settings_, getOptionFlag(L"/fulldump"), getOptionFlag(L"/dntdmp"));
        report_.setDumps(createDumpFiles(settings_, plan).dumps);
    });
    reportStage(RunStage::MachineDescription);
    // The system-information worker is joined by the collection, just before its file goes in.
    runStage(timings_, L"GDI census", [&] {
        const std::wstring path = settings_.getGdiFilePath();
        // Whether the census wrote its file at this path is recorded in unwritten_.
        unwritten_.noteWrite(path, collectGdiHandles(settings_.getProcessId(), path));
    });
    runStage(timings_, L"user comment", [&] {
        // For example, with no options the comment is "no summary", "no comments" and an empty
        // contact line, each ending in CRLF.
        const std::wstring comment = getOptionValue(L"/summary", L"no summary") + L"\r\n"
            + getOptionValue(L"/comments", L"no comments") + L"\r\n"
            + getOptionValue(L"/contact", L"") + L"\r\n";
        report_.identity().writeUserComment(comment);
        // The problem area defaults to "other".
        report_.identity().setProblemArea(getOptionValue(L"/ProblemArea", L"other"));
    });

    reportStage(RunStage::Collection);
    runStage(timings_, L"collection", [&] {
        const CollectionResult collected = report_.collectReport();
        // The result and the left-out contents are recorded even when the archive could not begin;
        // the failure code is logged as a number.
        outcome_.noteCollection(collected, report_.archive());
        outcome_.noteLeftOut(report_.contents());
        if (collected != CollectionResult::Collected) {
            std::wostringstream message;
            message << L"The report archive could not be begun (" << static_cast<int>(collected)
                    << L"); no report is made.";
            writeLogLine(message.str());
        }
    });
    reportStage(RunStage::Saving);
    // Saving and the move run whatever the collection result was, and the move is then recorded in
    // outcome_ from the report, settings and output path.
    runStage(timings_, L"saving", [&] { report_.saveReport(); });
    runStage(timings_, L"move to output", [&] { report_.moveReportToOutput(outputPath); });
    outcome_.noteReportMove(report_, settings_, outputPath);
}

} // namespace prt
