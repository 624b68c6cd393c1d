/*
 * Forms the report's name and writes its identity files: the comment and the metadata go to paths
 * from settings_, each write's outcome noted in unwritten_. The metadata's last user and profile
 * come from the configuration export held by exports_; an empty export leaves both fields empty.
 * The archive name is formed once and kept, from the client version, the local time and the
 * Windows product name read from the registry.
 */
#include "report/report_identity.h"

#include <cwchar>
#include <sstream>

#include "base/unicode_text_file.h"
#include "base/unwritten_files.h"
#include "platform/vosselutils/registry_utils.h"
#include "platform/vosselutils/text.h"
#include "report/client_version.h"
#include "report/service_exports.h"
#include "settings/ap_report_ini.h"
#include "vdi/virtual_desktop.h"

namespace prt {

std::wstring composeArchiveFileName(const std::wstring& clientVersion, const SYSTEMTIME& localTime,
    const std::wstring& windowsProductName)
{
    wchar_t date[32] = {};
    // Every field is zero-padded to a fixed width, so the date part is 15 characters: 8 digits, an
    // underscore, 6 digits.
    std::swprintf(date, 32, L"%04hu%02hu%02hu_%02hu%02hu%02hu", localTime.wYear, localTime.wMonth,
        localTime.wDay, localTime.wHour, localTime.wMinute, localTime.wSecond);
    std::wstring name = L"Vossel-Win-" + clientVersion + L"-" + date + L"-" + windowsProductName + L".zip";
    // Spaces are replaced in the whole name, version included: product name Windows 10 Pro becomes
    // Windows_10_Pro.
    vosselutils::replaceAll(name, L" ", L"_");
    return name;
}

std::wstring findElementValue(const std::wstring& text, const std::wstring& tag)
{
    const std::wstring open = L"<" + tag + L">";
    const std::wstring close = L"</" + tag + L">";
    const size_t start = text.find(open);
    if (start == std::wstring::npos) {
        return {};
    }
    const size_t valueStart = start + open.size();
    // The close is searched only after the open, so "<a>x</a>" with tag a gives x; an empty
    // element gives the same empty result as a missing one.
    const size_t end = text.find(close, valueStart);
    if (end == std::wstring::npos) {
        return {};
    }
    return text.substr(valueStart, end - valueStart);
}

void CReportIdentity::writeUserComment(const std::wstring& text)
{
    const std::wstring path = settings_.getCommentFilePath();
    unwritten_.noteWrite(path, writeUnicodeTextFile(path, text));
}

void CReportIdentity::setProblemArea(const std::wstring& text)
{
    problemArea_ = text;
    crashIndicator_ = false;
}

std::wstring CReportIdentity::getConfigElementValue(const std::wstring& tag) const
{
    return findElementValue(exports_.configText(), tag);
}

std::wstring CReportIdentity::getLastLoggedInUser() const
{
    return getConfigElementValue(L"device_service-lastloggedinusername");
}

std::wstring CReportIdentity::getLastLoadedUserProfile() const
{
    return getConfigElementValue(L"lastloadeduserprofile");
}

void CReportIdentity::writeMetadata()
{
    const bool virtualDesktop = IsVirtualisedEnv();
    std::wostringstream text;
    text << getLastLoggedInUser() << L"," << (virtualDesktop ? std::wstring(L"KPXN") : problemArea_) << L","
         << crashIndicator_ << L"," << getClientVersion() << L"," << settings_.getProductMode() << L","
         << getLastLoadedUserProfile() << L"\n" << getClientVersionBanner();
    const std::wstring path = settings_.getMetadataFilePath();
    unwritten_.noteWrite(path, writeUnicodeTextFile(path, text.str()));
}

std::wstring CReportIdentity::getArchiveFileName()
{
    // The composed name always starts with "Vossel-Win-" and is never empty, so it is formed once
    // per run.
    if (archiveFileName_.empty()) {
        archiveFileName_ = archiveFileNameNow();
    }
    return archiveFileName_;
}

std::wstring CReportIdentity::archiveFileNameNow() const
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    const std::wstring productName = vosselutils::RegistryUtils::readRegistryKeyStringValue(
        HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"ProductName", KEY_READ);
    return composeArchiveFileName(getClientVersion(), now, productName);
}

} // namespace prt
