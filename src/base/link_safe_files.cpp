#include "base/link_safe_files.h"

#include <optional>
#include <vector>

#include "base/diagnostic_log.h"
#include "base/file_identity.h"
#include "base/full_path.h"
#include "base/unique_file.h"

namespace prt {

namespace {

// The system's final path of the file behind handle ("\\?\C:\..."); empty when it cannot say.
std::wstring finalPathOf(HANDLE handle)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            return std::wstring(buffer.data(), length);
        }
        buffer.resize(length + 1);
    }
    return {};
}

// A full path's folder as the system opens it: without its last backslash, but for a drive's root.
std::wstring folderPart(const std::wstring& fullPath)
{
    std::wstring folder = folderOfPath(fullPath);
    if (folder.size() > 1 && folder[folder.size() - 2] != L':') {
        folder.pop_back();
    }
    return folder;
}

// A folder path that the system opens whatever its length.
std::wstring openableFolder(const std::wstring& folder)
{
    if (folder.size() < MAX_PATH || folder.rfind(L"\\\\", 0) == 0) {
        return folder;
    }
    return L"\\\\?\\" + folder;
}

} // namespace

OpenedEntry openedEntryOf(HANDLE handle, const std::wstring& path)
{
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(handle, &information)) {
        return OpenedEntry::Unknown;
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return OpenedEntry::ALink;
    }
    // A link the system followed shows in the final path: another name, or another folder. Folders
    // reached through a link are the same folder, and say so by their identity.
    const std::wstring final = finalPathOf(handle);
    const std::wstring full = fullPathOf(path);
    if (final.empty()) {
        return OpenedEntry::Unknown;
    }
    if (!equalIgnoringCase(nameOfPath(final), nameOfPath(full))) {
        return OpenedEntry::ALink;
    }
    // Mostly the final path spells the folder as the path does: then it is that folder.
    if (equalIgnoringCase(folderOfPath(final.rfind(L"\\\\?\\", 0) == 0 ? final.substr(4) : final), folderOfPath(full))) {
        return OpenedEntry::TheFile;
    }
    const std::optional<FileIdentity> finalFolder = identityOfPath(folderPart(final));
    const std::optional<FileIdentity> ownFolder = identityOfPath(openableFolder(folderPart(full)));
    if (!finalFolder || !ownFolder) {
        return OpenedEntry::Unknown;
    }
    return *finalFolder == *ownFolder ? OpenedEntry::TheFile : OpenedEntry::ALink;
}

EntryHandle openEntry(const std::wstring& path, DWORD access, DWORD share, DWORD flags)
{
    EntryHandle entry;
    entry.file.reset(
        CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr));
    if (!entry.file) {
        entry.error = GetLastError();
        return entry;
    }
    entry.opened = openedEntryOf(entry.file.get(), path);
    return entry;
}

bool removeLinkAt(const std::wstring& path)
{
    // Mostly nothing is there yet: that costs one look.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    {
        const EntryHandle entry =
            openEntry(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                FILE_FLAG_BACKUP_SEMANTICS);
        if (!entry.file || entry.opened != OpenedEntry::ALink) {
            return true;
        }
    }
    // A rename replaces the entry at its target name, link or not, and touches nothing it points to.
    UniqueFile own = createFileBeside(path, GENERIC_WRITE, 0);
    if (!own.file) {
        writeErrorLogLine(L"A link is at " + path + L" and no file could be made to replace it", own.error);
        return false;
    }
    own.file.reset();
    if (!MoveFileExW(own.path.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        DeleteFileW(own.path.c_str());
        writeErrorLogLine(L"A link is at " + path + L" and could not be replaced", error);
        return false;
    }
    DWORD error = ERROR_SUCCESS;
    if (!deleteEntry(path, error)) {
        writeErrorLogLine(L"A link at " + path + L" was replaced, but the file that replaced it could not be deleted",
            error);
    }
    return true;
}

bool deleteEntry(const std::wstring& path, DWORD& error)
{
    EntryHandle entry = openEntry(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!entry.file) {
        error = entry.error;
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    switch (entry.opened) {
    case OpenedEntry::TheFile:
        break;
    case OpenedEntry::ALink:
        entry.file.reset();
        error = ERROR_SUCCESS;
        return removeLinkAt(path);
    case OpenedEntry::Unknown:
        // Deleting through a handle that may have followed a link could take the file it points to.
        error = ERROR_CANT_RESOLVE_FILENAME;
        return false;
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (!SetFileInformationByHandle(entry.file.get(), FileDispositionInfo, &disposition, sizeof(disposition))) {
        error = GetLastError();
        return false;
    }
    error = ERROR_SUCCESS;
    return true;
}

} // namespace prt
