#include "sysinfo/system_info_file.h"

#include <windows.h>
#include <stdio.h>

#include <vector>

#include "base/link_safe_files.h"
#include "base/scoped_handle.h"

namespace prt {

ScopedStdioFile openSystemInfoFile(const std::wstring& path)
{
    std::FILE* file = nullptr;
    if (!removeLinkAt(path) || _wfopen_s(&file, path.c_str(), L"a+") != 0) {
        return ScopedStdioFile();
    }
    return ScopedStdioFile(file);
}

bool writeSystemInfoText(std::FILE* file, std::wstring_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (wchar_t c : text) {
        bytes += c <= 0xFF ? static_cast<char>(static_cast<unsigned char>(c)) : '?';
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool closeSystemInfoFile(ScopedStdioFile& file)
{
    // fclose flushes what the stream still buffers: that write can fail too.
    return !file || std::fclose(file.release()) == 0;
}

SideFileCopy appendFileBytes(const std::wstring& to, const std::wstring& from)
{
    ScopedFileHandle input(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!input) {
        return SideFileCopy::Unreadable;
    }
    std::FILE* target = nullptr;
    if (_wfopen_s(&target, to.c_str(), L"ab") != 0) {
        return SideFileCopy::WriteFailed;
    }
    ScopedStdioFile output(target);
    std::vector<char> buffer(65536);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(input.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
            // What could be read is in; a flush that fails on closing leaves less than that.
            return closeSystemInfoFile(output) ? SideFileCopy::Unreadable : SideFileCopy::WriteFailed;
        }
        if (read == 0) {
            break;
        }
        if (std::fwrite(buffer.data(), 1, read, output.get()) != read) {
            return SideFileCopy::WriteFailed;
        }
    }
    return closeSystemInfoFile(output) ? SideFileCopy::Appended : SideFileCopy::WriteFailed;
}

} // namespace prt
