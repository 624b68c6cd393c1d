/*
 * Opens the files that feed a report through the Windows API and passes them on as C stdio
 * streams. A path that is too long gets its long form, only disk files are kept, and the handle
 * moves into a CRT descriptor and then a FILE stream. The reason for a null result goes back to
 * the caller on request. Test settings can name a file and an offset for a simulated read failure.
 */
#include "archive/source_file.h"

#include <windows.h>
#include <shlwapi.h>
#include <fcntl.h>
#include <io.h>

#include "base/diagnostic_log.h"
#include "base/full_path.h"
#include "base/scoped_handle.h"
#include "base/test_setting.h"

namespace prt {

std::wstring longPathForm(const std::wstring& path)
{
    // A 200-character path comes back unchanged, and so does one that already starts with the
    // prefix, since rfind at 0 only tests how the path starts.
    if (path.size() < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0) {
        return path;
    }
    const std::wstring full = fullPathOf(path);
    // A full path that starts with two backslashes is a share, so its leading pair is dropped
    // after the UNC prefix.
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

namespace {

ScopedStdioFile openRegularFile(const wchar_t* path, SourceFileProblem& problem)
{
    if (!path || !*path) {
        problem = SourceFileProblem::Missing;
        return ScopedStdioFile();
    }
    // The client may be writing or rotating its logs while they are read.
    ScopedFileHandle file(CreateFileW(longPathForm(path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        problem = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SourceFileProblem::Missing
                                                                                 : SourceFileProblem::Unreadable;
        return ScopedStdioFile();
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        writeLogLine(std::wstring(L"Skipping ") + path + L", it is no regular disk file.");
        problem = SourceFileProblem::NotADiskFile;
        return ScopedStdioFile();
    }
    // From here on, a failure means the open handle could not become a stream.
    problem = SourceFileProblem::Unreadable;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
    if (descriptor == -1) {
        return ScopedStdioFile();
    }
    // The descriptor owns the handle from here on, and the stream the descriptor.
    static_cast<void>(file.release());
    ScopedStdioFile stream(_wfdopen(descriptor, L"rb"));
    if (!stream) {
        // Closing the descriptor also closes the handle that it now owns.
        _close(descriptor);
        return stream;
    }
    problem = SourceFileProblem::None;
    return stream;
}

} // namespace

ScopedStdioFile openReportSourceFile(const wchar_t* path, SourceFileProblem* problem)
{
    SourceFileProblem found = SourceFileProblem::None;
    ScopedStdioFile file = openRegularFile(path, found);
    // The problem is set on success too, as None.
    if (problem) {
        *problem = found;
    }
    return file;
}

std::optional<std::uint64_t> failingReadOffsetForTesting(const wchar_t* path)
{
    const std::wstring name = testSetting(L"VOSSEL_PRT_TEST_FAILING_READ");
    // Only the last part of the path is compared, ordinally and without regard to case. An unset
    // setting or a null path gives no failure.
    if (name.empty() || !path || CompareStringOrdinal(PathFindFileNameW(path), -1, name.c_str(), -1, TRUE) != CSTR_EQUAL) {
        return std::nullopt;
    }
    return testSettingNumber(L"VOSSEL_PRT_TEST_FAILING_READ_AT");
}

} // namespace prt
