#include "report/ap_report.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/stage_timings.h"
#include "base/unwritten_files.h"
#include "crypto/report_saving.h"
#include "platform/vosselutils/file_utils.h"
#include "platform/vosselutils/text.h"
#include "report/archive_sink.h"
#include "report/client_version.h"
#include "report/folder_gathering.h"
#include "report/manifest.h"
#include "report/password_scrubbing.h"
#include "report/raw_stack_trace.h"
#include "settings/ap_report_ini.h"
#include "sysinfo/process_dumps.h"
#include "sysinfo/system_info_worker.h"
#include "vdi/virtual_desktop.h"

namespace prt {

namespace {

// One of the run's own working files, unless the run could not write it whole: a file cut short
// stays out of the report, never shipped as if it held what it should.
void addWorkingFile(IReportSink& sink, const CUnwrittenFiles& unwritten, const std::wstring& path,
    const std::wstring& prefix = L"")
{
    if (!path.empty() && unwritten.contains(path)) {
        sink.leftOut(path, LeftOutReason::NotWritten);
        return;
    }
    sink.addFile(path, prefix, EntryTreatment::Generated);
}

std::wstring fileNameOf(const std::wstring& path)
{
    return PathFindFileNameW(path.c_str());
}

} // namespace

CApReport::CApReport(const CApReportIni& settings, CSystemInfoWorker& systemInfo, const CStageTimings& timings,
    CUnwrittenFiles& unwritten)
    : settings_(settings), systemInfo_(systemInfo), timings_(timings), unwritten_(unwritten),
      identity_(settings, exports_, unwritten)
{
}

CApReport::~CApReport() = default;

CollectionResult CApReport::collectReport()
{
    const auto started = std::chrono::steady_clock::now();
    if (!archive_.beginArchive()) {
        return CollectionResult::ArchiveCannotBegin;
    }
    // The report's name is formed when it is closed: here only its length counts.
    CArchiveSink sink(archive_, contents_, fixedEntryNames(),
        manifestFrameRoom(manifestFactsNamed(identity_.archiveFileNameNow())));
    collectInto(sink);
    // Last, so that it can account for every entry before it.
    ManifestFacts facts = manifestFacts();
    facts.stages.push_back(
        {L"collection", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()});
    sink.addManifest(manifestJson(contents_, facts, true));
    archive_.finishArchive();
    return CollectionResult::Collected;
}

ManifestFacts CApReport::manifestFacts()
{
    return manifestFactsNamed(identity_.getArchiveFileName());
}

ManifestFacts CApReport::manifestFactsNamed(const std::wstring& reportName)
{
    ManifestFacts facts;
    facts.toolVersion = getToolVersion();
    facts.clientVersion = getClientVersion();
    facts.reportName = reportName;
    facts.startedUtc = timings_.runStartUtc();
    GetSystemTime(&facts.endedUtc);
    facts.options = manifestOptions(runOptions_);
    facts.stages = timings_.stageTimes();
    return facts;
}

std::vector<std::wstring> CApReport::fixedEntryNames()
{
    // The entries of collectInto below that come from fixed places, as far as they are known before
    // it starts; a name kept for an entry that does not come to be costs nothing.
    std::vector<std::wstring> names = {L"Contacts\\vosselAllContacts.xml", L"Config\\vosselAllConfig.xml",
        L"RawStackTrace.txt", fileNameOf(settings_.getIniFilePath()), kClientDumpFileName,
        fileNameOf(settings_.getDntDumpFilePath(false)), fileNameOf(settings_.getDntDumpFilePath(true)),
        L"SystemInfo\\" + fileNameOf(plannedSystemInfoFilePath()), fileNameOf(settings_.getCommentFilePath()),
        fileNameOf(settings_.getMetadataFilePath()), fileNameOf(settings_.getGdiFilePath()),
        fileNameOf(installerLogs_.getInstallerLogPath()), fileNameOf(installerLogs_.findInstallerMsiLog()), fileNameOf(getLogFilePath()),
        kManifestEntryName};
    for (int screenshot = 1; screenshot <= 3; ++screenshot) {
        names.push_back(fileNameOf(settings_.getScreenshotFilePath(screenshot)));
    }
    for (const std::wstring& log : logFileNames(settings_.getLogDirectory())) {
        names.push_back(log);
    }
    std::vector<std::wstring> configFiles;
    const std::wstring config = vosselutils::toWideString(vosselutils::FileUtils::getConfigDirectory()) + L"\\*";
    for (const wchar_t* extension : {L"properties", L"conf"}) {
        vosselutils::FileUtils::getFilesFromDirectory(config, extension, configFiles);
    }
    for (const std::wstring& file : configFiles) {
        names.push_back(L"Config\\" + fileNameOf(file));
    }
    names.erase(std::remove(names.begin(), names.end(), std::wstring()), names.end());
    return names;
}

void CApReport::collectInto(IReportSink& sink)
{
    const bool makesReport = sink.makesReport();
    if (makesReport && IsVirtualisedEnv() && VerifyVersion(vosselutils::toString(getClientVersion()))) {
        engineCollectStatus_ = collectVirtualDesktopLogs([this] { systemInfo_.wait(); });
    }

    addAdditionalFolders(sink, settings_, settings_.isForensicsContactDataEnabled(), exports_);
    exports_.addConfigExport(sink);
    copyConfigDirectory(sink, L"properties");
    // Asked again: the answer is never remembered.
    if (IsVirtualisedEnv()) {
        copyConfigDirectory(sink, L"conf");
    }
    if (makesReport) {
        identity_.writeMetadata();
    }
    addRawStackTrace(sink);

    constexpr EntryTreatment generated = EntryTreatment::Generated;
    sink.addFile(settings_.getIniFilePath(), L"");
    for (const ReportDump& dump : dumps_) {
        if (dump.entryName.empty()) {
            sink.addFile(dump.path, L"", generated);
        } else {
            sink.addEarlierRunFile(dump.path, dump.entryName, dump.account);
        }
    }
    // The machine description is joined only here, so that everything before it is compressed
    // while the worker still runs (systeminfo alone can take many seconds); its file is read only
    // after the join.
    systemInfo_.wait();
    addWorkingFile(sink, unwritten_, systemInfo_.filePath(), L"SystemInfo\\");
    addWorkingFile(sink, unwritten_, settings_.getCommentFilePath());
    addWorkingFile(sink, unwritten_, settings_.getMetadataFilePath());
    addWorkingFile(sink, unwritten_, settings_.getGdiFilePath());
    sink.addChosenFile(attachedFile_, L"", L"Attached");
    for (int screenshot = 1; screenshot <= 3; ++screenshot) {
        sink.addFile(settings_.getScreenshotFilePath(screenshot), L"");
    }
    addLogFiles(sink, settings_.getLogDirectory());
    sink.addFile(installerLogs_.getInstallerLogPath(), L"");
    sink.addFile(installerLogs_.findInstallerMsiLog(), L"");
    // The log goes in as it stands now: what the saving and clean-up write later is not in it.
    sink.addFile(getLogFilePath(), L"", generated);
}

void CApReport::saveReport()
{
    const SavedReport saved = saveReportArchive(archive_, identity_.getArchiveFileName(), settings_);
    tempReportPath_ = saved.path;
    reportSaved_ = saved.saved;
}

void CApReport::moveReportToOutput(const std::wstring& outputPath)
{
    reportReachedOutput_ = moveReportFile(tempReportPath_, outputPath);
}

} // namespace prt
