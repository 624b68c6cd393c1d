/*
 * Implements the file-system edge on Windows with handles opened through CreateFileW. All reads
 * and writes use an explicit offset in an OVERLAPPED structure and are split into 1 GiB slices to
 * fit a DWORD count. Share modes and creation flags decide who else may touch a file. A created
 * file admits no other opener, and the temporary file is deleted by the system when its handle
 * closes. moveFileIntoPlace is a single MoveFileExW call, which replaces the target only when
 * asked.
 */
#include "decrypt/file_access.h"

#include <windows.h>

#include <cwchar>
#include <random>

#include "base/scoped_handle.h"

namespace prt {

namespace {

HANDLE handleOf(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

[[nodiscard]] bool readFileAt(HANDLE file, std::uint64_t size, std::uint64_t offset, void* buffer, std::size_t count)
{
    // Bounds are checked against the recorded size. A request past it fails before any ReadFile
    // call.
    if (offset > size || count > size - offset) {
        return false;
    }
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        // 1 << 30 is one GiB. A 3 GiB request is read as three full slices, each within DWORD's
        // range.
        const DWORD slice = count < (1u << 30) ? static_cast<DWORD>(count) : (1u << 30);
        OVERLAPPED at = {};
        // The 64-bit offset is split into two halves. For 5 GiB (0x140000000), OffsetHigh is 1 and
        // Offset is 0x40000000.
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD read = 0;
        // A short read means the file ended before the recorded size, so it is treated as failure.
        if (!ReadFile(file, out, slice, &read, &at) || read != slice) {
            return false;
        }
        out += read;
        offset += read;
        count -= read;
    }
    return true;
}

// The ScopedFileHandle member owns the handle, so no destructor of its own is needed.
class CWindowsFileSource final : public CByteSource {
public:
    CWindowsFileSource(ScopedFileHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
    std::uint64_t size() const override { return size_; }

    [[nodiscard]] bool readAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        return readFileAt(file_.get(), size_, offset, buffer, count);
    }

private:
    ScopedFileHandle file_;
    std::uint64_t size_;
};

} // namespace

std::unique_ptr<CByteSource> openFileSource(const std::filesystem::path& path)
{
    // FILE_SHARE_READ alone lets others read the file while it is open but not write or delete it.
    // Without backup semantics a folder cannot be opened here.
    ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    // Only disk files are accepted: pipes and character devices report another type and are
    // refused.
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size)) {
        return nullptr;
    }
    return std::make_unique<CWindowsFileSource>(std::move(file), static_cast<std::uint64_t>(size.QuadPart));
}

bool isSameFile(const std::filesystem::path& one, const std::filesystem::path& other)
{
    const auto identity = [](const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info) {
        // Opened only for attributes and with every share mode, so the check works beside other
        // openers. Backup semantics let a folder be opened too.
        ScopedFileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
            nullptr));
        return file && GetFileInformationByHandle(file.get(), &info);
    };
    BY_HANDLE_FILE_INFORMATION a = {};
    BY_HANDLE_FILE_INFORMATION b = {};
    // The volume serial and the 64-bit file index identify a file however its path is spelled.
    return identity(one, a) && identity(other, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber
        && a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool pathExists(const std::filesystem::path& path)
{
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    // Only the two not-found errors mean nothing has the name; any other failure, such as denied
    // access, counts as existing.
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

std::unique_ptr<CCreatedFile> CCreatedFile::createNew(const std::filesystem::path& path)
{
    // CREATE_NEW fails on any existing name, so nothing of the user's is ever opened for writing.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    // A share mode of 0 keeps every other opener out while the companion writes.
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::unique_ptr<CCreatedFile>(new CCreatedFile(path, reinterpret_cast<std::intptr_t>(file), false));
}

std::unique_ptr<CCreatedFile> CCreatedFile::createTemporary(const std::filesystem::path& folder)
{
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        wchar_t name[48];
        // 64 random bits per name, as two 8-digit hex numbers.
        swprintf(name, 48, L"VosselPRTDecrypt-%08x%08x.tmp", random(), random());
        const std::filesystem::path path = folder / name;
        // Shared with no one, and deleted by the system when the handle closes, however that happens.
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            return std::unique_ptr<CCreatedFile>(new CCreatedFile(path, reinterpret_cast<std::intptr_t>(file), true));
        }
        // The loop retries only on a name collision; any other failure ends it.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            return nullptr;
        }
    }
    return nullptr;
}

CCreatedFile::~CCreatedFile()
{
    closeHandle();
    // A temporary file is deleted by the system on close and a kept one must stay, so only an
    // unkept named file is deleted here.
    if (!kept_ && !temporary_) {
        DeleteFileW(path_.c_str());
    }
}

void CCreatedFile::closeHandle()
{
    if (open_) {
        CloseHandle(handleOf(handle_));
        open_ = false;
    }
}

bool CCreatedFile::write(const void* data, std::size_t count)
{
    const auto* in = static_cast<const char*>(data);
    while (open_ && count > 0) {
        // Each slice is written at written_, so bytes are appended wherever an earlier readAt left
        // the handle.
        const DWORD slice = count < (1u << 30) ? static_cast<DWORD>(count) : (1u << 30);
        // At an explicit offset: a read back moves the handle's own position.
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(written_);
        at.OffsetHigh = static_cast<DWORD>(written_ >> 32);
        DWORD written = 0;
        // A short write counts as failure, and written_ stays at the last complete slice.
        if (!WriteFile(handleOf(handle_), in, slice, &written, &at) || written != slice) {
            return false;
        }
        in += written;
        count -= written;
        written_ += written;
    }
    return open_;
}

bool CCreatedFile::readAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    return open_ && readFileAt(handleOf(handle_), written_, offset, buffer, count);
}

bool CCreatedFile::keep()
{
    if (!open_ || temporary_) {
        return false;
    }
    // The flush runs before the close. open_ is cleared either way, so the destructor deletes the
    // file when either step failed.
    const bool flushed = FlushFileBuffers(handleOf(handle_)) != 0;
    const bool closed = CloseHandle(handleOf(handle_)) != 0;
    open_ = false;
    kept_ = flushed && closed;
    return kept_;
}

bool moveFileIntoPlace(const std::filesystem::path& staged, const std::filesystem::path& target, bool replace)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target name is taken.
    return MoveFileExW(staged.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0;
}

std::filesystem::path temporaryFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    // Falls back to the current folder when the temporary folder cannot be determined.
    return error ? std::filesystem::path(L".") : folder;
}

} // namespace prt
