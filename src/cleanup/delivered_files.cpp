/*
 * Indexes the report's entries and left-out material by upper-cased file name, then answers for a
 * path: the entry made from it, or why there is none, and whether the file on disk still matches
 * that entry by presence, size or SHA-256. whyKept and whyKeptOpen share entryFor, and
 * holdsEntryBytes hashes the file again in 1 MiB pieces. The pointers it keeps point into the
 * ReportContents given to the constructor.
 */
#include "cleanup/delivered_files.h"

#include <windows.h>

#include <vector>

#include "archive/entry_digest.h"
#include "base/full_path.h"
#include "base/scoped_handle.h"

namespace prt {

namespace {

constexpr const wchar_t* kChanged = L"changed since it was collected";

// The file's own name in upper case, from the text alone.
std::wstring nameKey(const std::wstring& path)
{
    // Both separators count, so C:\Logs/app.log gives the key APP.LOG.
    const std::size_t cut = path.find_last_of(L"\\/");
    std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
    if (!name.empty()) {
        CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    }
    return name;
}

} // namespace

CDeliveredFiles::CDeliveredFiles(const ReportContents& contents, bool reportDelivered)
    : reportDelivered_(reportDelivered)
{
    // With no report delivered the maps stay empty, and entryFor answers from the flag alone.
    if (!reportDelivered_) {
        return;
    }
    for (const DeliveredEntry& entry : contents.entries) {
        // Exported entries and entries without a source path are left out, so no file on disk can
        // match them.
        if (entry.origin.source != EntrySource::Exported && !entry.origin.path.empty()) {
            entries_.emplace(nameKey(entry.origin.path), &entry);
        }
    }
    for (const LeftOutMaterial& material : contents.leftOut) {
        leftOut_.emplace(nameKey(material.path), &material);
    }
}

const DeliveredEntry* CDeliveredFiles::entryFor(const std::wstring& path, std::wstring& why) const
{
    if (!reportDelivered_) {
        why = L"no report reached the output path";
        return nullptr;
    }
    const std::wstring key = nameKey(path);
    // The name key narrows the candidates; isSamePath then decides which one, if any, is the same
    // file.
    for (auto [at, end] = entries_.equal_range(key); at != end; ++at) {
        if (isSamePath(path, at->second->origin.path)) {
            return at->second;
        }
    }
    // Left out more than once (read, then no room): the first reason is what went wrong first.
    for (auto [at, end] = leftOut_.equal_range(key); at != end; ++at) {
        if (isSamePath(path, at->second->path)) {
            why = leftOutReasonText(at->second->reason);
            return nullptr;
        }
    }
    why = L"not in the report";
    return nullptr;
}

std::wstring CDeliveredFiles::whyKept(const std::wstring& path, DeliveredMatch match) const
{
    std::wstring why;
    const DeliveredEntry* entry = entryFor(path, why);
    // Held needs only the entry; the file itself is not read.
    if (!entry || match == DeliveredMatch::Held) {
        return why;
    }
    if (match == DeliveredMatch::SameSize) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)
            && ((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) == entry->size) {
            return {};
        }
        return kChanged;
    }
    ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    // A file that cannot be opened also counts as changed.
    return file && holdsEntryBytes(file.get(), *entry) ? std::wstring() : std::wstring(kChanged);
}

std::wstring CDeliveredFiles::whyKeptOpen(const std::wstring& path, HANDLE file) const
{
    std::wstring why;
    const DeliveredEntry* entry = entryFor(path, why);
    if (!entry) {
        return why;
    }
    return holdsEntryBytes(file, *entry) ? std::wstring() : std::wstring(kChanged);
}

bool holdsEntryBytes(HANDLE file, const DeliveredEntry& entry)
{
    // A digest that could not be taken proves nothing.
    if (entry.sha256 == Sha256Digest{}) {
        return false;
    }
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        return false;
    }
    std::vector<unsigned char> piece(1024 * 1024);
    CEntryDigest digest;
    std::uint64_t size = 0;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, piece.data(), static_cast<DWORD>(piece.size()), &read, nullptr)) {
            return false;
        }
        if (read == 0) {
            break;
        }
        digest.update(piece.data(), read);
        size += read;
        // Stops as soon as the file grows past the entry, rather than hashing the rest of a larger
        // file.
        if (size > entry.size) {
            return false;
        }
    }
    // A shorter file arrives here with size below entry.size and fails before the digest matters.
    return size == entry.size && digest.finish() == entry.sha256;
}

} // namespace prt
