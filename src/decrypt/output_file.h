#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

#include "decrypt/file_access.h"

namespace prt {

// A file the companion writes, which appears at its place only when it is whole: it is written
// under a fresh name beside its place, which no file has, and takes its place in one step, either
// replacing what is there or only where nothing has the name. A failure leaves nothing behind and
// touches nothing else, and no reader ever sees half a file under its name.
class COutputFile {
public:
    // Null when the file cannot be begun (or, without replace, something has that name).
    [[nodiscard]] static std::unique_ptr<COutputFile> begin(const std::filesystem::path& target, bool replace);

    [[nodiscard]] bool write(const void* data, std::size_t count) { return file_->write(data, count); }
    // What was written so far, to read back and check before the file is put in place.
    CCreatedFile& written() { return *file_; }
    // The file in its place; false when it could not be put there (then nothing was).
    [[nodiscard]] bool finish();

private:
    COutputFile(std::filesystem::path target, std::unique_ptr<CCreatedFile> file, bool replace)
        : target_(std::move(target)), file_(std::move(file)), replace_(replace) {}

    std::filesystem::path target_;
    std::unique_ptr<CCreatedFile> file_;
    bool replace_;
};

// Writes bytes to target, as above.
[[nodiscard]] bool writeOutputFile(const std::filesystem::path& target, const void* data, std::size_t count,
    bool replace);

} // namespace prt
