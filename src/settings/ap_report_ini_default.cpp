/*
 * Fills a settings object with values built from the first running client process and the user's
 * local, roaming and temporary folders, for a run without a settings file. The folders are looked
 * up once in the constructor, and generateDefaultSettings only combines them. It writes just the
 * fields it names, leaving others, such as the settings file path, log server, certificate name
 * and the delete-logs flag, as they were.
 */
#include "settings/ap_report_ini_default.h"

#include <windows.h>

#include <utility>

#include "base/diagnostic_log.h"
#include "base/temp_folder.h"
#include "platform/lumocoreutils/text.h"
#include "platform/vosselutils/file_utils.h"
#include "platform/vosselutils/system_utils.h"
#include "base/run_file_names.h"

namespace prt {

namespace {
constexpr wchar_t kClientFolder[] = L"Ormel\\Merovan\\Vossel\\QSK\\";
}

CApReportIniDefault::CApReportIniDefault()
    : localFolder_(LumoCoreUtils::toWideString(vosselutils::FileUtils::getUserLocalAppDir()))
    , roamingFolder_(LumoCoreUtils::toWideString(vosselutils::FileUtils::getUserRoamingDir()))
    , tempFolder_(getTempFolder(MAX_PATH))
{
}

bool CApReportIniDefault::generateDefaultSettings(CApReportIni& settings) const
{
    // With several clients running, the first process ID in the list is the one recorded.
    const auto clients = vosselutils::SystemUtils::getProcessIDByName(L"OrmelVossel.exe", false);
    if (clients.empty()) {
        writeLogLine(L"Fails to get vossel process ID.");
        return false;
    }

    const std::wstring& local = localFolder_;
    const std::wstring& roaming = roamingFolder_;
    const std::wstring& temp = tempFolder_;
    CApReportIni::Values& v = settings.values();
    v.processId = clients.front();
    v.logDirectory = local + kClientFolder + L"Logs\\";
    v.dumpFileDisabled = false;
    v.forensicsContactDataEnabled = true;
    v.commentFilePath = temp + kCommentFileName;
    v.metadataFilePath = temp + kMetadataFileName;
    v.gdiFilePath = temp + kGdiFileName;
    // Cleared so that getScreenshotFilePath gives an empty path for every index.
    v.screenshotPrefix.clear();
    v.dntDumpFilePath = temp + kDntDumpFileName;
    v.dnt64DumpFilePath = temp + kDnt64DumpFileName;
    v.exceptionAddress = 0;
    v.exceptionThreadId = 0;
    v.productMode = L"default";
    v.productName = L"Ormel Vossel";
    v.prtEncryptionEnabled = false;

    // Each further path is built from the folders taken at construction, except Bootstrap, whose
    // folder is fixed.
    const std::pair<const wchar_t*, std::wstring> furtherPaths[] = {
        {L"StrandelCpp", local + kClientFolder + L"Logs\\StrandelCpp"},
        {L"StrandelCpp/Performance", local + L"StrandelCpp"},
        {L"StrandelCppRoaming", roaming + L"StrandelCPP"},
        {L"Bootstrap", L"C:\\ProgramData\\Ormel Systems\\Ormel Vossel"},
        {L"Diagnostics", local + kClientFolder + L"Diagnostics\\"},
        {L"Contacts", local + kClientFolder + L"Contacts"},
        {L"dntcolex", roaming + L"Duntry Connect\\"},
    };
    for (const auto& [name, path] : furtherPaths) {
        v.additionalPrtPaths.emplace(name, path); // a name already there keeps its path
    }
    return true;
}

} // namespace prt
