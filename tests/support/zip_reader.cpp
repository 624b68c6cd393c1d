/*
 * Reads zip archives back with minizip for tests: readZipArchive inflates every entry and keeps
 * its central directory fields, listZipArchive gives only names and sizes, and the remaining
 * helpers pick names, find an entry and build DOS dates for comparison. A failure in either reader
 * gives nothing rather than a partial list.
 */
#include "support/zip_reader.h"

#include <minizip/unzip.h>

#include <algorithm>

#include "platform/vosselutils/text.h"

namespace prt {

std::optional<std::vector<ZipEntry>> readZipArchive(const std::wstring& path)
{
    // The narrow path goes to the C runtime's fopen: test folders are plain ASCII.
    const std::string narrow(path.begin(), path.end());
    unzFile archive = unzOpen(narrow.c_str());
    if (!archive) {
        return std::nullopt;
    }
    std::vector<ZipEntry> entries;
    bool ok = true;
    // Entries come in central directory order; any failure sets ok to false and stops the walk,
    // and the archive is still closed below.
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
        unz_file_info info = {};
        char name[1024] = {};
        if (unzGetCurrentFileInfo(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(archive) != UNZ_OK) {
            ok = false;
            break;
        }
        ZipEntry entry;
        entry.name = name;
        entry.method = static_cast<int>(info.compression_method);
        entry.compressedSize = info.compressed_size;
        entry.flag = info.flag;
        entry.dosDate = info.dosDate;
        entry.crc = info.crc;
        entry.extraLength = info.size_file_extra;
        entry.commentLength = info.size_file_comment;
        // Inflated in 64 KiB pieces until unzReadCurrentFile returns 0 at the end or a negative
        // error.
        char chunk[65536];
        int read = 0;
        while ((read = unzReadCurrentFile(archive, chunk, sizeof(chunk))) > 0) {
            entry.bytes.append(chunk, static_cast<size_t>(read));
        }
        // Closing checks the CRC of what was read.
        if (read < 0 || unzCloseCurrentFile(archive) != UNZ_OK || entry.bytes.size() != info.uncompressed_size) {
            // A read error, a failed CRC check on close or a size unlike the central directory's
            // rejects the whole archive.
            ok = false;
            break;
        }
        entries.push_back(std::move(entry));
    }
    unzClose(archive);
    if (!ok) {
        return std::nullopt;
    }
    return entries;
}

std::optional<std::vector<ZipListing>> listZipArchive(const std::wstring& path)
{
    const std::string narrow(path.begin(), path.end());
    // The 64-bit open reads zip64 records, so sizes over 4 GiB are reported whole.
    unzFile archive = unzOpen64(narrow.c_str());
    if (!archive) {
        return std::nullopt;
    }
    std::vector<ZipListing> listing;
    int status = unzGoToFirstFile(archive);
    for (; status == UNZ_OK; status = unzGoToNextFile(archive)) {
        unz_file_info64 info = {};
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
            // Breaking here leaves status at UNZ_OK, which the check below treats as failure.
            break;
        }
        listing.push_back({name, info.uncompressed_size});
    }
    unzClose(archive);
    // Only running out of entries counts as success.
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        return std::nullopt;
    }
    return listing;
}

std::vector<std::string> entryNames(const std::vector<ZipEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

unsigned long toDosDate(int year, int month, int day, int hour, int minute, int second)
{
    // The year counts from 1980 in the top seven bits of the date, and seconds are halved: second
    // 59 is stored as 29 and reads back as 58.
    const unsigned long date = (static_cast<unsigned long>(year - 1980) << 9) | (month << 5) | day;
    const unsigned long time = (hour << 11) | (minute << 5) | (second / 2);
    return (date << 16) | time;
}

const ZipEntry* findZipEntry(const std::vector<ZipEntry>& entries, const std::string& name)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const ZipEntry& e) { return e.name == name; });
    // The pointer is into entries and stays valid only while that vector is unchanged.
    return found == entries.end() ? nullptr : &*found;
}

} // namespace prt
