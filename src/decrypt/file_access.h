#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "decrypt/byte_source.h"

namespace prt {

// The companion's edge with the file system, one implementation per platform: reading a report or
// a key, and making files in a way that never replaces or leaves behind anything by accident.

// The file opened for reading, its size taken once; null when it cannot be opened.
[[nodiscard]] std::unique_ptr<CByteSource> openFileSource(const std::filesystem::path& path);

// Whether both paths name one existing file, whatever the spelling (case, links).
bool isSameFile(const std::filesystem::path& one, const std::filesystem::path& other);

// Whether anything (a file, a folder, a dangling link) has that name.
bool pathExists(const std::filesystem::path& path);

// A file the companion makes: created only where nothing has its name, and removed again unless
// kept, so a failure never leaves a partial file behind. What was written can be read back (a
// decrypted report is checked, and read, from its file).
class CCreatedFile final : public CByteSource {
public:
    // Null when something has that name already or the file cannot be created.
    [[nodiscard]] static std::unique_ptr<CCreatedFile> createNew(const std::filesystem::path& path);
    // A file of a fresh name in folder for bytes only the companion reads: no other program may
    // open it, and it is gone once closed, even when the companion does not end normally. It is
    // never kept.
    [[nodiscard]] static std::unique_ptr<CCreatedFile> createTemporary(const std::filesystem::path& folder);
    ~CCreatedFile() override;
    CCreatedFile(const CCreatedFile&) = delete;
    CCreatedFile& operator=(const CCreatedFile&) = delete;

    // Appends the bytes.
    [[nodiscard]] bool write(const void* data, std::size_t count);
    // The bytes written so far.
    std::uint64_t size() const override { return written_; }
    [[nodiscard]] bool readAt(std::uint64_t offset, void* buffer, std::size_t count) override;
    // Closes the file and keeps it; false, with the file removed, when the last writes fail.
    [[nodiscard]] bool keep();
    const std::filesystem::path& path() const { return path_; }

private:
    CCreatedFile(std::filesystem::path path, std::intptr_t handle, bool temporary)
        : path_(std::move(path)), handle_(handle), temporary_(temporary) {}
    void closeHandle();

    std::filesystem::path path_;
    std::intptr_t handle_;
    bool temporary_;
    bool open_ = true;
    bool kept_ = false;
    std::uint64_t written_ = 0;
};

// Puts the finished file staged at target's name in one step: replacing what is there when
// replace, else only where nothing has that name (then false when something has).
[[nodiscard]] bool moveFileIntoPlace(const std::filesystem::path& staged, const std::filesystem::path& target,
    bool replace);

// The folder for the companion's temporary files: the system's temporary folder.
std::filesystem::path temporaryFolder();

} // namespace prt
