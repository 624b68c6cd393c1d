/*
 * Windows file helpers: a recursive file listing with an optional extension filter, an existence
 * test, the file name from a path, a move that replaces its target, and the user's local and
 * roaming application-data folders with the client's subfolder appended. Paths arrive as wide or
 * UTF-8 strings and are converted at the Windows call. A known folder ends with a backslash, or is
 * empty when the shell cannot give it; the derived folders then stay empty too.
 */
#include "platform/vosselutils/file_utils.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "base/scoped_find_handle.h"
#include "common/utf8.h"

using namespace prt;

namespace vosselutils {

namespace {

constexpr char kClientFolder[] = "Ormel\\Merovan\\Vossel\\QSK\\";

std::string knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::string result;
    // KF_FLAG_DONT_VERIFY returns the path even if the folder does not exist. CoTaskMemFree runs
    // whether or not the call succeeded.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) {
        result = clientlibs::wideToUtf8(path);
        if (!result.empty() && result.back() != '\\') {
            result += '\\';
        }
    }
    CoTaskMemFree(path);
    return result;
}

bool hasExtension(const std::wstring& name, const std::wstring& extension)
{
    // The extension is the text after the last dot, compared ordinally and ignoring case. Filter
    // "txt" matches "a.TXT", "a.tar.gz" matches only "gz", and a name ending in a dot has an empty
    // extension.
    const size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos) {
        return false;
    }
    const std::wstring own = name.substr(dot + 1);
    return CompareStringOrdinal(own.c_str(), static_cast<int>(own.size()), extension.c_str(),
               static_cast<int>(extension.size()), TRUE) == CSTR_EQUAL;
}

void collectFiles(const std::wstring& folder, const std::wstring& filter, std::vector<std::wstring>& files)
{
    WIN32_FIND_DATAW data = {};
    // Every entry of the folder is listed, and the filter is applied afterwards by hasExtension.
    ScopedFindHandle find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
        FindExSearchNameMatch, nullptr, 0));
    if (!find) {
        return;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::wstring path = folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A junction or link could lead back up the tree.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                // Each subfolder's files are appended inline, in find order, before the next entry
                // of the current folder.
                collectFiles(path, filter, files);
            }
        } else if (filter.empty() || hasExtension(name, filter)) {
            files.push_back(path);
        }
    } while (FindNextFileW(find.get(), &data));
}

} // namespace

bool FileUtils::fileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(clientlibs::utf8ToWide(path).c_str());
    // A directory counts as not existing, and so does any path whose attributes cannot be read.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FileUtils::getFileName(const std::wstring& path)
{
    // Both slash kinds split the path; for example, "a/b\c.txt" gives "c.txt", and a path with no
    // slash is returned whole.
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void FileUtils::getFilesFromDirectory(const std::wstring& folder, const std::wstring& filter,
    std::vector<std::wstring>& files)
{
    std::wstring root = folder;
    // The list is appended to, not cleared. For example, "C:\logs\*" becomes "C:\logs"; a folder
    // of only slashes or stars gives nothing.
    if (root.size() >= 1 && root.back() == L'*') {
        root.pop_back();
    }
    while (!root.empty() && (root.back() == L'\\' || root.back() == L'/')) {
        root.pop_back();
    }
    if (root.empty()) {
        return;
    }
    collectFiles(root, filter, files);
}

unsigned long FileUtils::wrenameFile(const std::wstring& from, const std::wstring& to)
{
    // The move replaces an existing target and may copy across volumes. It returns 0 on success,
    // otherwise the Win32 error code.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        return 0;
    }
    return GetLastError();
}

std::string FileUtils::getUserLocalAppDir()
{
    return knownFolder(FOLDERID_LocalAppData);
}

std::string FileUtils::getUserRoamingDir()
{
    return knownFolder(FOLDERID_RoamingAppData);
}

std::string FileUtils::getLocalAppBaseDirectory()
{
    const std::string local = getUserLocalAppDir();
    return local.empty() ? std::string() : local + kClientFolder;
}

std::string FileUtils::getConfigDirectory()
{
    const std::string roaming = getUserRoamingDir();
    return roaming.empty() ? std::string() : roaming + kClientFolder + "Config";
}

} // namespace vosselutils
