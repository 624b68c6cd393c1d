#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/report_contents.h"

namespace prt {

class CApReportIni;

// The last stage of every run that got past the settings: deletes the tool's working files and,
// when settings ask for it, the client's logs (and on a virtual desktop the media engine's).
//
// What the run made decides what may go. temporaryReportPath is the path that saving recorded,
// empty when the run never got that far; reportReachedOutput tells whether this run's report
// arrived at the output path, and contents what it holds and what it left out. When no report
// arrived, the client's and the engine's logs, the dumps and the diagnostic log stay, and a report
// left at the temporary path stays with one log line naming it: they are then the only copy of
// what the report was made for. When one did, a client or engine log, a dump or the diagnostic log
// goes only when that very file is in it; the engine's logs only when the engine collected them in
// this run. A log that stays gets one line naming it and why. Whatever outputPath names is never
// deleted, however it is spelt.
//
// dumps are the dump files this run took or used for its report (an earlier run's dump under the
// name it was set aside under); no other dump is touched. engineCollectStatus is what the media
// engine gave when this run had it collect its logs (0 is success), nothing when it was not asked.
// Every file is deleted through a handle to its own entry: a link goes as a link, or stays.
void cleanUpAfterReport(const CApReportIni& settings, const std::wstring& temporaryReportPath,
    bool reportReachedOutput, const std::wstring& outputPath, const ReportContents& contents,
    const std::vector<std::wstring>& dumps, std::optional<int> engineCollectStatus);

} // namespace prt
