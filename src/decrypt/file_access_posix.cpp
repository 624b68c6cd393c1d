/*
 * Implements the file-system edge on POSIX with raw descriptors. Report and key files are read
 * through CPosixFileSource, which records the size once and reads with pread at explicit offsets.
 * CCreatedFile creates names only with O_EXCL, and unless keep succeeds its destructor removes the
 * file again. A temporary file is unlinked as soon as it is opened, so no cleanup is needed for
 * it. moveFileIntoPlace publishes a staged file either by renaming over the target or by adding a
 * hard link that fails on a taken name.
 */
#include "decrypt/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace prt {

namespace {

[[nodiscard]] bool readFileAt(int file, std::uint64_t size, std::uint64_t offset, void* buffer, std::size_t count)
{
    // Bounds are checked against the recorded size, not the file's current length. With size 100,
    // offset 90 and count 20 the read is refused before any I/O.
    if (offset > size || count > size - offset) {
        return false;
    }
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        const ssize_t read = pread(file, out, count, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        // A read that returns zero means the file ended early, for example because it shrank, and
        // fails rather than looping forever.
        if (read <= 0) {
            return false;
        }
        out += read;
        offset += static_cast<std::uint64_t>(read);
        count -= static_cast<std::size_t>(read);
    }
    return true;
}

// Owns the descriptor and closes it once in the destructor; copying is deleted so it cannot be
// closed twice.
class CPosixFileSource final : public CByteSource {
public:
    CPosixFileSource(int file, std::uint64_t size) : file_(file), size_(size) {}
    ~CPosixFileSource() override { close(file_); }
    CPosixFileSource(const CPosixFileSource&) = delete;
    CPosixFileSource& operator=(const CPosixFileSource&) = delete;
    std::uint64_t size() const override { return size_; }

    [[nodiscard]] bool readAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        return readFileAt(file_, size_, offset, buffer, count);
    }

private:
    int file_;
    std::uint64_t size_;
};

} // namespace

std::unique_ptr<CByteSource> openFileSource(const std::filesystem::path& path)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return nullptr;
    }
    struct stat info = {};
    // Only regular files are accepted, so folders, pipes and devices fail, and st_size is a real
    // length for them.
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(file);
        return nullptr;
    }
    return std::make_unique<CPosixFileSource>(file, static_cast<std::uint64_t>(info.st_size));
}

bool isSameFile(const std::filesystem::path& one, const std::filesystem::path& other)
{
    struct stat a = {};
    struct stat b = {};
    // stat follows links, so two spellings that reach the same file match by their device and
    // inode pair.
    return stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool pathExists(const std::filesystem::path& path)
{
    struct stat info = {};
    // lstat does not follow links, so a dangling link still counts as existing. Any failure other
    // than ENOENT, such as denied access, is also treated as existing.
    return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

std::unique_ptr<CCreatedFile> CCreatedFile::createNew(const std::filesystem::path& path)
{
    // O_EXCL fails on any existing name, a link included, so nothing of the user's is ever opened.
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0) {
        return nullptr;
    }
    return std::unique_ptr<CCreatedFile>(new CCreatedFile(path, file, false));
}

std::unique_ptr<CCreatedFile> CCreatedFile::createTemporary(const std::filesystem::path& folder)
{
    std::random_device random;
    // Each name carries 64 random bits as two 8-digit hex numbers. Only a name collision (EEXIST)
    // leads to another try, at most 16 in all.
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[48];
        std::snprintf(name, sizeof(name), "VosselPRTDecrypt-%08x%08x.tmp", random(), random());
        const std::filesystem::path path = folder / name;
        const int file = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file >= 0) {
            // Unlinked at once: only this descriptor reaches the bytes, and they go with it.
            unlink(path.c_str());
            return std::unique_ptr<CCreatedFile>(new CCreatedFile(path, file, true));
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

CCreatedFile::~CCreatedFile()
{
    closeHandle();
    // A temporary file was already unlinked when it was created, and a kept file must stay, so
    // only an unkept named file is removed here.
    if (!kept_ && !temporary_) {
        unlink(path_.c_str());
    }
}

void CCreatedFile::closeHandle()
{
    if (open_) {
        close(static_cast<int>(handle_));
        open_ = false;
    }
}

bool CCreatedFile::write(const void* data, std::size_t count)
{
    const auto* in = static_cast<const char*>(data);
    // Partial writes are resumed. written_ grows only by what really reached the file, and readAt
    // uses it as the readable size.
    while (open_ && count > 0) {
        const ssize_t written = ::write(static_cast<int>(handle_), in, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        in += written;
        count -= static_cast<std::size_t>(written);
        written_ += static_cast<std::uint64_t>(written);
    }
    // Returns false once the file is closed, so a write after keep fails instead of going to a
    // closed descriptor.
    return open_;
}

bool CCreatedFile::readAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    return open_ && readFileAt(static_cast<int>(handle_), written_, offset, buffer, count);
}

bool CCreatedFile::keep()
{
    if (!open_ || temporary_) {
        return false;
    }
    // fsync runs before close so a kept file's bytes are on disk. open_ is cleared whatever the
    // outcome, so the destructor never closes twice. It removes the file when either step failed.
    const bool synced = fsync(static_cast<int>(handle_)) == 0;
    const bool closed = close(static_cast<int>(handle_)) == 0;
    open_ = false;
    kept_ = synced && closed;
    return kept_;
}

bool moveFileIntoPlace(const std::filesystem::path& staged, const std::filesystem::path& target, bool replace)
{
    // rename replaces an existing target in one step.
    if (replace) {
        return std::rename(staged.c_str(), target.c_str()) == 0;
    }
    // A second name that fails where the name is taken, then the first name gone: never over a file.
    if (link(staged.c_str(), target.c_str()) == 0) {
        // The link has already given the target its name, so dropping the staged name completes
        // the move.
        unlink(staged.c_str());
        return true;
    }
    // A file system without links: a rename where nothing has the name.
    return errno != EEXIST && !pathExists(target) && std::rename(staged.c_str(), target.c_str()) == 0;
}

std::filesystem::path temporaryFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    // /tmp is used when the system's temporary folder cannot be determined.
    return error ? std::filesystem::path("/tmp") : folder;
}

} // namespace prt
