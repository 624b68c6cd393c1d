/*
 * Writes a text file as FF FE followed by the wide string's UTF-16 units. Any link at the path is
 * removed first, the file is opened unshared, and the error of whichever step failed is logged.
 */
#include "base/unicode_text_file.h"

#include <windows.h>

#include "base/diagnostic_log.h"
#include "base/file_write.h"
#include "base/link_safe_files.h"
#include "base/scoped_handle.h"

namespace prt {

bool writeUnicodeTextFile(const std::wstring& path, const std::wstring& text)
{
    if (text.empty()) {
        return true;
    }
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));

    DWORD error = ERROR_SUCCESS;
    // Written at its own name, never through a link planted there.
    if (!removeLinkAt(path)) {
        // A link that cannot be removed gives false without a log line.
        return false;
    }
    ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    bool written = file.isValid();
    if (!written) {
        error = GetLastError();
    } else if (writeFailsForTesting(path)) {
        error = ERROR_DISK_FULL;
        written = false;
    } else {
        // release hands the handle to closeFileChecked, so a failing close is reported and the
        // scoped handle does not close it again.
        written = writeWholeFile(file.get(), bytes.data(), bytes.size(), error)
            && closeFileChecked(file.release(), error);
    }
    if (!written) {
        writeErrorLogLine(L"Failed to write " + path, error);
    }
    return written;
}

} // namespace prt
