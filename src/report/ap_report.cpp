#include "report/ap_report.h"

#include "crypto/report_saving.h"

CApReport::CApReport() = default;

CApReport::~CApReport() = default;

void CApReport::saveReport()
{
    const SavedReport saved = saveReportArchive(archive_, getArchiveFileName());
    tempReportPath_ = saved.path;
    reportSaved_ = saved.saved;
}

void CApReport::moveReportToOutput(const std::wstring& outputPath)
{
    reportReachedOutput_ = moveReportFile(tempReportPath_, outputPath);
}
