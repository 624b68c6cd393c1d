/*
 * Brings the further folders named in the settings, and the client's logs, into a report sink.
 * addAdditionalFolders first reports the paths the settings refused. A contacts folder goes to the
 * contact export or becomes a left-out note. For any other folder, the exclusion object is told
 * the folder first and then asked about each of its files. Each file kept gets an archive prefix
 * from the configured name and its sub-folders, made relative by relativeEntryPath. Both log
 * functions list the folder through findClientLogs.
 */
#include "report/folder_gathering.h"

#include <windows.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/full_path.h"
#include "base/scoped_find_handle.h"
#include "platform/vosselutils/file_utils.h"
#include "platform/vosselutils/text.h"
#include "report/config_folder_exclusion.h"
#include "report/service_exports.h"
#include "settings/ap_report_ini.h"

namespace prt {

namespace {

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The folder without what adds nothing to its name at its end: "...\Contacts\", "...\Contacts\."
// and "...\Contacts\sub\.." all name "...\Contacts" on Windows.
std::wstring withoutTrailingSpelling(std::wstring folder)
{
    // Each pass strips trailing separators, then one trailing "." or "..". A ".." also removes the
    // component before it: "A\Contacts\sub\.." becomes "A\Contacts\sub", then "A\Contacts".
    for (;;) {
        while (!folder.empty() && isSeparator(folder.back())) {
            folder.pop_back();
        }
        const size_t slash = folder.find_last_of(L"\\/");
        const std::wstring last = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
        // Text with no separator left comes back as it is.
        if (slash == std::wstring::npos || (last != L"." && last != L"..")) {
            return folder;
        }
        folder.erase(slash);
        if (last == L"..") {
            while (!folder.empty() && isSeparator(folder.back())) {
                folder.pop_back();
            }
            const size_t parent = folder.find_last_of(L"\\/");
            if (parent == std::wstring::npos) {
                return folder;
            }
            folder.erase(parent);
        }
    }
}

} // namespace

bool isContactsFolder(const std::wstring& pattern)
{
    const size_t slash = pattern.find_last_of(L"\\/");
    // "D:\Data\Contacts\*" gives the folder "D:\Data\Contacts".
    const std::wstring folder =
        withoutTrailingSpelling(slash == std::wstring::npos ? std::wstring() : pattern.substr(0, slash));
    static const std::wstring contacts = L"Contacts";
    // Compares only the last eight characters, without regard to case. The length must exceed
    // eight, so a bare "Contacts" does not match.
    return folder.size() > contacts.size()
        && CompareStringOrdinal(folder.c_str() + folder.size() - contacts.size(), static_cast<int>(contacts.size()),
               contacts.c_str(), static_cast<int>(contacts.size()), TRUE)
        == CSTR_EQUAL;
}

namespace {

// The part of file below folder, when file lies below it ("2024\notes.txt"); empty otherwise.
std::wstring pathBelow(std::wstring folder, const std::wstring& file)
{
    while (!folder.empty() && isSeparator(folder.back())) {
        folder.pop_back();
    }
    // Folder "D:\Notes\" is trimmed to "D:\Notes". The file "D:\Notes\2024\a.txt" then gives
    // "2024\a.txt". A file equal to the folder, or one with no separator at the folder's length,
    // gives empty.
    if (folder.empty() || file.size() <= folder.size() + 1 || !isSeparator(file[folder.size()])) {
        return {};
    }
    std::wstring head = file.substr(0, folder.size());
    // Slashes are unified only in the copies being compared; the returned tail keeps the file's
    // own separators.
    for (std::wstring* text : {&head, &folder}) {
        std::replace(text->begin(), text->end(), L'/', L'\\');
    }
    if (CompareStringOrdinal(head.c_str(), static_cast<int>(head.size()), folder.c_str(),
            static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL) {
        return {};
    }
    return file.substr(folder.size() + 1);
}

bool isDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

} // namespace

std::wstring relativeEntryPath(const std::wstring& path)
{
    std::wstring relative;
    wchar_t pendingSeparator = 0;
    size_t position = 0;
    // Each component kept is joined to the one before it with the separator that followed that
    // earlier component. "a/./b" gives "a/b", and "..\..\evil" gives "evil".
    while (position < path.size()) {
        size_t end = position;
        while (end < path.size() && !isSeparator(path[end])) {
            ++end;
        }
        std::wstring component = path.substr(position, end - position);
        const wchar_t separator = end < path.size() ? path[end] : 0;
        position = end + 1;
        // "C:" alone, or "C:" before a name on the same drive's current folder.
        if (relative.empty() && component.size() >= 2 && component[1] == L':' && isDriveLetter(component[0])) {
            component.erase(0, 2);
        }
        if (component.empty() || component == L"." || component == L"..") {
            continue;
        }
        if (pendingSeparator) {
            relative += pendingSeparator;
        }
        relative += component;
        pendingSeparator = separator ? separator : L'\\';
    }
    return relative;
}

std::wstring additionalFolderEntryPrefix(const std::wstring& name, const std::wstring& folder,
    const std::wstring& file)
{
    // Compared as text, with no limit on the length: files deep below the folder keep their
    // sub-folders. A folder written another way than the walk spells it is compared in full.
    std::wstring below = pathBelow(folder, file);
    // Compared first as written. Only when that fails are both expanded by fullPathOf. A file
    // still not below the folder gets no sub-folders, so its prefix is the name alone.
    if (below.empty()) {
        below = pathBelow(fullPathOf(folder), fullPathOf(file));
    }
    const size_t lastSeparator = below.find_last_of(L"\\/");
    // "2024\a.txt" gives "2024"; a file directly in the folder gives "".
    const std::wstring subFolders = lastSeparator == std::wstring::npos ? std::wstring() : below.substr(0, lastSeparator);

    // Whatever the settings say, every entry lies inside the archive: no drive, no leading
    // separator, no "." or "..".
    std::wstring prefix = relativeEntryPath(name);
    const std::wstring relativeSubFolders = relativeEntryPath(subFolders);
    // Name "Meetings" with sub-folders "2024" gives "Meetings\2024\". Both empty give "", an entry
    // at the archive's root.
    if (!prefix.empty() && !relativeSubFolders.empty()) {
        prefix += L'\\';
    }
    prefix += relativeSubFolders;
    if (!prefix.empty()) {
        prefix += L'\\';
    }
    return prefix;
}

bool isClientLogFileName(const std::wstring& name)
{
    // Matched as a substring and with case counted, so "vossel.log.1" matches but "VOSSEL.LOG"
    // does not.
    for (const wchar_t* log : {L"vossel.log", L"vossel_ui.log", L"krb5.log"}) {
        if (name.find(log) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

void addAdditionalFolders(IReportSink& sink, const CApReportIni& settings, bool contactsEnabled,
    const CServiceExports& exports)
{
    // Refused when the settings were read, each with its log line: the report names them too.
    for (const RefusedPrtPath& refused : settings.getRefusedPrtPaths()) {
        // Every refusal other than a whole drive is reported as a settings line cut short.
        sink.leftOut(refused.path, refused.why == RefusedPrtPath::Why::WholeDrive ? LeftOutReason::WholeDrive
                                                                                  : LeftOutReason::SettingsLineCutShort);
    }
    std::vector<std::wstring> files;
    files.reserve(10);
    // One exclusion object serves all the folders; beginFolder moves it on to each one in turn.
    CConfigFolderExclusion configFolder(vosselutils::toWideString(vosselutils::FileUtils::getConfigDirectory()));
    for (const auto& [name, folder] : settings.getAdditionalPrtPaths()) {
        const std::wstring pattern = folder + L"\\*";
        if (isContactsFolder(pattern)) {
            if (contactsEnabled) {
                exports.addContactsExport(sink);
            } else {
                writeLogLine(L"Skipping Contacts folder.");
                sink.leftOut(folder, LeftOutReason::ContactsNotCollected);
            }
            // A contacts folder's files are never listed, whichever way contactsEnabled goes.
            continue;
        }
        // The list is reused for each folder and cleared before its listing.
        files.clear();
        vosselutils::FileUtils::getFilesFromDirectory(pattern, L"", files);
        // Must come before excludes is asked about this folder's files.
        configFolder.beginFolder(folder);
        size_t leftOut = 0;
        for (const auto& file : files) {
            if (configFolder.excludes(file)) {
                ++leftOut;
                sink.leftOut(file, LeftOutReason::BelowConfigFolder);
                continue;
            }
            sink.addChosenFile(file, additionalFolderEntryPrefix(name, folder, file), L"", FileFound::ByListing);
        }
        // One log line per folder, giving the count of files left out, rather than one line per
        // file.
        if (leftOut > 0) {
            std::wostringstream message;
            message << L"Skipping " << leftOut << L" files below the client's configuration folder in " << folder;
            writeLogLine(message.str());
        }
    }
}

namespace {

// The names of the client's logs in folder, in the order the search gives them; false, with the
// search's error, when the search fails.
bool findClientLogs(const std::wstring& folder, std::vector<std::wstring>& names, DWORD& error)
{
    WIN32_FIND_DATAW found = {};
    // "*" is appended directly, so folder must end in a backslash: "C:\Logs" would search
    // "C:\Logs*".
    ScopedFindHandle find(FindFirstFileW((folder + L"*").c_str(), &found));
    if (!find) {
        // Read at once, before any other call can change the last error.
        error = GetLastError();
        return false;
    }
    do {
        if (isClientLogFileName(found.cFileName)) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileW(find.get(), &found));
    return true;
}

} // namespace

std::vector<std::wstring> logFileNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    DWORD error = 0;
    // A failed search is not reported here; it gives the names gathered so far, which is none.
    findClientLogs(folder, names, error);
    return names;
}

void addLogFiles(IReportSink& sink, const std::wstring& folder)
{
    std::vector<std::wstring> names;
    DWORD error = 0;
    if (!findClientLogs(folder, names, error)) {
        writeErrorLogLine(L"No files found in log folder", error);
        return;
    }
    for (const std::wstring& name : names) {
        // The full path is folder + name, which again relies on folder's trailing backslash.
        sink.addFile(folder + name, L"", EntryTreatment::Copied, FileFound::ByListing);
    }
}

} // namespace prt
