#include "report/ap_report.h"

#include "crypto/report_saving.h"

CApReport::CApReport(const CApReportIni& settings, CSystemInfoWorker& systemInfo, const CStageTimings& timings)
    : settings_(settings), systemInfo_(systemInfo), timings_(timings)
{
}

CApReport::~CApReport() = default;

void CApReport::saveReport()
{
    const SavedReport saved = saveReportArchive(archive_, getArchiveFileName(), settings_);
    tempReportPath_ = saved.path;
    reportSaved_ = saved.saved;
}

void CApReport::moveReportToOutput(const std::wstring& outputPath)
{
    reportReachedOutput_ = moveReportFile(tempReportPath_, outputPath);
}
