#pragma once

#include "app/console/console_progress.h"
#include "app/run_outcome.h"
#include "base/stage_timings.h"
#include "base/unwritten_files.h"
#include "settings/ap_report_ini.h"
#include "sysinfo/system_info_worker.h"

namespace prt {

// What one run of the tool owns from its start to its end. The run sequence makes it; each stage
// is handed the parts it reads or writes, and nothing of a run lives beyond it.
struct ReportRun {
    CStageTimings timings;          // the run's start, and each stage's time as it ends
    CRunOutcomeRecord outcome;      // how the run ended, for the closing line
    CApReportIni settings;          // read from the client's file, or made up when there is none
    CUnwrittenFiles unwrittenFiles; // the run's own files it could not write whole
    // The machine description, written beside the main thread's work; joined before the files it
    // notes into go.
    CSystemInfoWorker systemInfo{unwrittenFiles};
    CConsoleProgress progress;      // what the run shows on the standard error stream while it works
};

} // namespace prt
