#include "app/run_sequence.h"

#include "app/cmd_ap_report.h"
#include "app/preview_run.h"
#include "app/console/console_progress.h"
#include "app/console/usage.h"
#include "app/report_run.h"
#include "app/run_outcome.h"
#include "app/single_instance.h"
#include "base/diagnostic_log.h"
#include "base/stage_guard.h"
#include "base/temp_folder.h"
#include "cleanup/run_files.h"
#include "cleanup/log_deletion.h"

namespace prt {

int runReportTool()
{
    // "/?" is answered before anything is touched: no log, no client, no report, no clean-up.
    if (helpRequested()) { printHelp(); return 0; }
    ReportRun run;
    if (const PreviewKind preview = previewRequested(); preview != PreviewKind::None) {
        runPreview(preview, run);
        return 0;
    }
    CClosingLine closingLine(run.outcome, run.progress);
    // Every working file and the log belong in the temporary folder: without one the run would
    // write, pack and delete files of those names among the user's own, wherever it was started.
    if (!canHoldRunFiles(getTempFolder(MAX_PATH))) {
        run.outcome.noteNoReport(NoReportReason::NoTemporaryFolder);
        return 0;
    }
    run.progress.show();

    CSingleInstanceGuard guard;
    if (guard.anotherInstanceRuns()) {
        writeLogLine(L"only single instance is allowned.");
        run.outcome.noteNoReport(NoReportReason::AnotherInstance);
        return 0;
    }

    reportStage(RunStage::Settings);
    // Only a missing client window ends the run here, before anything was made to clean up.
    bool goOn = true;
    runStage(run.timings, L"settings", [&] { goOn = run.settings.readReportSettings([&] { run.systemInfo.start(); }); });
    if (!goOn) {
        run.outcome.noteNoReport(NoReportReason::NoClientWindow);
        return 0;
    }

    CCmdApReport report(run);
    runStage(run.timings, L"service exports", [&] { report.collection().exports().takeServiceExports(); });
    bool parsed = false;
    runStage(run.timings, L"command line", [&] { parsed = report.parseCommandLine(); });
    if (parsed) {
        runStage(run.timings, L"report", [&] { report.generateReport(); });
    }
    // A run that made no report never reached the join: the worker must end before the clean-up
    // deletes its file and before the process exits under it.
    run.systemInfo.wait();

    reportStage(RunStage::CleanUp);
    runStage(run.timings, L"clean-up", [&] {
        const CApReport& collection = report.collection();
        std::vector<std::wstring> dumps;
        for (const ReportDump& dump : collection.dumps()) {
            dumps.push_back(dump.path);
        }
        cleanUpAfterReport(run.settings, collection.temporaryReportPath(), collection.reportReachedOutput(),
            report.outputPath(), collection.contents(), dumps, collection.engineCollectStatus());
    });
    return 0;
}

} // namespace prt
