/*
 * Writes an output file under a random staging name beside its target, then moves it into place on
 * finish, so the target name only ever shows a complete file.
 */
#include "decrypt/output_file.h"

#include <cstdio>
#include <random>

namespace prt {

std::unique_ptr<COutputFile> COutputFile::begin(const std::filesystem::path& target, bool replace)
{
    if (!replace && pathExists(target)) {
        return nullptr;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char unique[32];
        // Up to sixteen random names are tried. A failed create whose name already exists counts
        // as a clash, and the next name is tried.
        std::snprintf(unique, sizeof(unique), ".%08x%08x.partial", random(), random());
        std::filesystem::path staging = target;
        staging += unique;
        if (auto file = CCreatedFile::createNew(staging)) {
            return std::unique_ptr<COutputFile>(new COutputFile(target, std::move(file), replace));
        }
        if (!pathExists(staging)) {
            return nullptr; // not a clash of names: the folder cannot take the file
        }
    }
    return nullptr;
}

bool COutputFile::finish()
{
    if (!file_->keep()) {
        return false;
    }
    if (!moveFileIntoPlace(file_->path(), target_, replace_)) {
        std::error_code ignored;
        // A failed move removes the staging file. The removal's own error is ignored, since finish
        // already reports failure.
        std::filesystem::remove(file_->path(), ignored);
        return false;
    }
    return true;
}

bool writeOutputFile(const std::filesystem::path& target, const void* data, std::size_t count, bool replace)
{
    const auto file = COutputFile::begin(target, replace);
    return file && file->write(data, count) && file->finish();
}

} // namespace prt
