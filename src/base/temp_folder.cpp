#include "base/temp_folder.h"

#include <windows.h>

#include <vector>

namespace prt {

namespace {

bool isSetInEnvironment(const wchar_t* name)
{
    wchar_t first[2] = {};
    // A variable that is set to nothing counts as not set: GetTempPathW passes over it too.
    return GetEnvironmentVariableW(name, first, 2) > 0;
}

bool isExistingFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

std::wstring getTempFolder(unsigned bufferChars)
{
    // With neither TMP nor TEMP set, GetTempPathW falls back to the user's profile folder or the
    // Windows folder, where files of the working files' names may be the user's own.
    if (!isSetInEnvironment(L"TMP") && !isSetInEnvironment(L"TEMP")) {
        return {};
    }
    std::vector<wchar_t> buffer(bufferChars + 1, L'\0');
    const DWORD length = GetTempPathW(bufferChars, buffer.data());
    // A result of bufferChars or more is the size that would have been needed: nothing was copied.
    if (length == 0 || length >= bufferChars) {
        return {};
    }
    const std::wstring folder(buffer.data(), length);
    return isExistingFolder(folder) ? folder : std::wstring();
}

} // namespace prt
