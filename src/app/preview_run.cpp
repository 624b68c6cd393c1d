#include "app/preview_run.h"

#include <windows.h>

#include "app/cmd_ap_report.h"
#include "app/console/closing_line.h"
#include "app/console/console_output.h"
#include "app/report_run.h"
#include "base/diagnostic_log.h"
#include "base/stage_guard.h"
#include "base/temp_folder.h"
#include "cleanup/run_files.h"
#include "platform/vosselutils/command_line_parser.h"

namespace prt {

PreviewKind previewRequested()
{
    CWinCommandLineParser parser(nullptr);
    if (!parser.init()) {
        return PreviewKind::None;
    }
    const auto options = parser.getOptions();
    const auto preview = options.find(L"/preview");
    if (preview == options.end()) {
        return PreviewKind::None;
    }
    return preview->second == L"json" ? PreviewKind::Json : PreviewKind::Text;
}

void runPreview(PreviewKind kind, ReportRun& run)
{
    disableDiagnosticLog();
    // Without a temporary folder there is no report to preview: the run would make none.
    if (!canHoldRunFiles(getTempFolder(MAX_PATH))) {
        writeConsoleText(STD_OUTPUT_HANDLE,
            L"No preview: " + reasonText(NoReportReason::NoTemporaryFolder, L"") + L"\r\n");
        return;
    }
    // The machine description's worker is never started: the preview only names its file.
    // Without asking the client, the reading cannot end the run: it reads what is there.
    runStage(run.timings, L"settings", [&] { static_cast<void>(run.settings.readReportSettings({}, false)); });
    CCmdApReport report(run);
    // The exports are listed with their sizes, as the report would hold them.
    runStage(run.timings, L"service exports", [&] { report.collection().exports().takeServiceExports(); });
    bool parsed = false;
    runStage(run.timings, L"command line", [&] { parsed = report.parseCommandLine(); });
    if (!parsed) {
        writeConsoleText(STD_OUTPUT_HANDLE,
            L"No preview: " + escapeConsoleControls(reasonText(run.outcome.outcome().reason, run.outcome.outcome().outputPath))
                + L"\r\n");
        return;
    }
    runStage(run.timings, L"preview", [&] { report.previewReport(kind == PreviewKind::Json); });
}

} // namespace prt
