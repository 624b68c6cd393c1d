#include "base/full_path.h"

#include <windows.h>

#include <optional>
#include <string_view>

#include "base/file_identity.h"

namespace prt {

namespace {

std::wstring longPathOf(const std::wstring& path)
{
    // Short 8.3 names are a thing of classic-length paths; and the system's conversion of a path
    // of thousands of characters has been seen to hang or fault (Wine). Such a path stays as it is.
    if (path.size() >= MAX_PATH) {
        return {};
    }
    const DWORD needed = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (needed == 0) {
        return {};
    }
    std::wstring longPath(needed, L'\0');
    const DWORD length = GetLongPathNameW(path.c_str(), longPath.data(), needed);
    if (length == 0 || length >= needed) {
        return {};
    }
    longPath.resize(length);
    return longPath;
}

// comparablePath of a path already in full.
std::wstring comparableFullPath(const std::wstring& full)
{
    const std::wstring whole = longPathOf(full);
    if (!whole.empty()) {
        return whole;
    }
    // A file not made yet: its folder usually exists.
    const std::size_t slash = full.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == full.size()) {
        return full;
    }
    const std::wstring folder = longPathOf(full.substr(0, slash + 1));
    return folder.empty() ? full : folder + full.substr(slash + 1);
}

// Two folders are one when the file system says so; when it cannot say for either, their
// spellings in full decide.
bool isSameFolder(const std::wstring& a, const std::wstring& b)
{
    if (a.empty() || b.empty()) {
        return false;
    }
    const std::optional<FileIdentity> folderA = identityOfPath(a);
    const std::optional<FileIdentity> folderB = identityOfPath(b);
    if (folderA && folderB) {
        return *folderA == *folderB;
    }
    std::wstring first = comparableFullPath(fullPathOf(a));
    std::wstring second = comparableFullPath(fullPathOf(b));
    for (std::wstring* text : {&first, &second}) {
        if (!text->empty() && text->back() != L'\\') {
            *text += L'\\';
        }
    }
    return equalIgnoringCase(first, second);
}

} // namespace

bool equalIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE)
        == CSTR_EQUAL;
}

std::wstring_view nameOfPath(std::wstring_view path)
{
    const std::size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

std::wstring folderOfPath(const std::wstring& path)
{
    const std::size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

std::wstring fullPathOf(const std::wstring& path)
{
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return path;
    }
    full.resize(length);
    return full;
}

std::wstring comparablePath(const std::wstring& path)
{
    return comparableFullPath(fullPathOf(path));
}

std::wstring pathKey(const std::wstring& path)
{
    std::wstring key = comparablePath(path);
    if (!key.empty()) {
        // The file system's own case rule, as CompareStringOrdinal ignoring case applies it.
        CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    }
    return key;
}

bool isSamePath(const std::wstring& a, const std::wstring& b)
{
    if (a.empty() || b.empty()) {
        return false;
    }
    const std::optional<FileIdentity> fileA = identityOfPath(a);
    const std::optional<FileIdentity> fileB = identityOfPath(b);
    if (fileA && fileB) {
        return *fileA == *fileB;
    }
    // A file not made yet (or one the system will not open): the same name in the same folder.
    const std::wstring fullA = fullPathOf(a);
    const std::wstring fullB = fullPathOf(b);
    if (!equalIgnoringCase(nameOfPath(fullA), nameOfPath(fullB))) {
        return false;
    }
    return isSameFolder(folderOfPath(fullA), folderOfPath(fullB));
}

bool isEntryOfFolder(const std::wstring& path, const std::wstring& folder, std::wstring& name)
{
    if (path.empty() || folder.empty()) {
        return false;
    }
    const std::wstring full = fullPathOf(path);
    const std::wstring_view own = nameOfPath(full);
    if (own.empty() || own.size() == full.size() || !isSameFolder(folderOfPath(full), folder)) {
        return false;
    }
    name = own;
    return true;
}

} // namespace prt
