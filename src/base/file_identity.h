#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace prt {

// What the file system knows a file or folder by, whatever path names it: the volume's serial
// number and the file's index on it. Two paths name one file exactly when their identities match;
// text cannot say that (drive letters mapped onto one another, "\\?\" and "\\.\" prefixes, folder
// links, short names).
struct FileIdentity {
    DWORD volumeSerial = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;

    bool operator==(const FileIdentity& other) const
    {
        return volumeSerial == other.volumeSerial && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

// The identity of the open file or folder behind handle; none when the system cannot say.
std::optional<FileIdentity> identityOfHandle(HANDLE handle);

// The identity of the file or folder at path, opened without access to its contents, so that
// neither a writer nor a reader is refused; none when nothing is there.
std::optional<FileIdentity> identityOfPath(const std::wstring& path);

} // namespace prt
