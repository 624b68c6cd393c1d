#include "base/file_identity.h"

#include "base/scoped_handle.h"

namespace prt {

std::optional<FileIdentity> identityOfHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(handle, &information)) {
        return std::nullopt;
    }
    return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

std::optional<FileIdentity> identityOfPath(const std::wstring& path)
{
    if (path.empty()) {
        return std::nullopt;
    }
    // No access to the contents, every sharing mode: asking must never get in a writer's way. Folders
    // open only with backup semantics.
    ScopedFileHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        return std::nullopt;
    }
    return identityOfHandle(file.get());
}

} // namespace prt
