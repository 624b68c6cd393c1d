/*
 * Reads a zip archive's central directory into a list of entries and turns away any archive shaped
 * unlike a report. The end record, and the zip64 end record when a locator precedes it, is found
 * by scanning the file's tail backward. Each central record is then read in order through a
 * buffered forward reader, with zip64 values filled in from its extra field. Encrypted entries,
 * implausible sizes and unknown methods are rejected one record at a time. Once all records are
 * read, the local ranges are checked for overlap. Memory for the list is charged to the budget
 * before it is held, and the total declared size is handed to the budget as what may be inflated.
 */
#include "decrypt/zip_central_directory.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

#include "base/little_endian.h"
#include "decrypt/text_encoding.h"

namespace prt {

namespace {

// Record signatures, compared with the first four bytes of each record read little-endian.
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kCentralRecord = 0x02014b50;
// The end record's fixed part; a comment of up to kLongestComment bytes may follow, so the record
// lies within the file's last 22 + 65535 bytes.
constexpr std::uint64_t kEndRecordBytes = 22;
constexpr std::uint64_t kLongestComment = 0xFFFF;
constexpr std::uint64_t kLocatorBytes = 20;
constexpr std::uint64_t kZip64EndRecordBytes = 56;
constexpr std::uint64_t kCentralRecordBytes = 46;
constexpr std::uint64_t kLocalHeaderBytes = 30;
constexpr std::uint16_t kZip64Field = 0x0001;
// A classic field with all bits set says its real value sits in the zip64 extra field.
constexpr std::uint32_t kInZip64Field32 = 0xFFFFFFFF;
constexpr std::uint16_t kInZip64Field16 = 0xFFFF;
constexpr std::uint16_t kEncryptedFlag = 0x0001;
// Deflate cannot make more than 1032 bytes out of one; the margin covers the smallest streams.
constexpr std::uint64_t kDeflateMostRatio = 1032;
constexpr std::uint64_t kDeflateMargin = 64;
// A name longer than this is no name the tool writes.
constexpr std::size_t kLongestName = 32768;
// At least this much is read at once, so most records are served from the buffer.
constexpr std::size_t kReadAhead = 64 * 1024;

std::string sizeText(std::uint64_t bytes)
{
    return std::to_string(bytes) + " bytes";
}

std::string quotedName(const std::string& name)
{
    return "\"" + printable(name) + "\"";
}

std::uint64_t little(const unsigned char* bytes, int count)
{
    return readLittleEndian(bytes, count);
}

// The central directory read front to back in pieces, so that a million small records cost a few
// dozen reads rather than millions.
class CForwardReader {
public:
    CForwardReader(CByteSource& source, std::uint64_t start, std::uint64_t end) : source_(source), at_(start), end_(end) {}

    // The next count bytes, contiguous; null when they are not all there.
    const unsigned char* next(std::size_t count)
    {
        // Written as a subtraction so that at_ + count cannot overflow; at_ never passes end_,
        // because each advance was checked here first.
        if (count > end_ - at_) {
            return nullptr;
        }
        // The buffer is reused only when the whole span lies inside it. Otherwise it is refilled
        // from at_, at least kReadAhead bytes and never past end_. A 46-byte record with 10 bytes
        // left in the buffer causes a fresh 64 KiB read from the record's start.
        if (at_ < bufferStart_ || at_ + count > bufferStart_ + buffer_.size()) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(count, kReadAhead), end_ - at_));
            buffer_.resize(want);
            if (!source_.readAt(at_, buffer_.data(), want)) {
                // Emptied so that no later call is served from the bytes of a failed read.
                buffer_.clear();
                return nullptr;
            }
            bufferStart_ = at_;
        }
        // The pointer is valid only until the next call, which may refill the buffer.
        const unsigned char* bytes = buffer_.data() + (at_ - bufferStart_);
        at_ += count;
        return bytes;
    }

private:
    CByteSource& source_;
    std::uint64_t at_;
    std::uint64_t end_;
    std::uint64_t bufferStart_ = 0;
    std::vector<unsigned char> buffer_;
};

struct EndRecords {
    std::uint64_t entries = 0;
    std::uint64_t directoryBytes = 0;
    std::uint64_t directoryStart = 0;
    std::uint64_t directoryLimit = 0; // where the end records begin
};

[[nodiscard]] bool findEndRecords(CByteSource& source, EndRecords& end)
{
    const std::uint64_t size = source.size();
    if (size < kEndRecordBytes) {
        return false;
    }
    // The last 22 + 65535 bytes, or the whole file when it is smaller.
    const std::uint64_t tailStart = size - std::min(size, kEndRecordBytes + kLongestComment);
    std::vector<unsigned char> tail(static_cast<std::size_t>(size - tailStart));
    if (!source.readAt(tailStart, tail.data(), tail.size())) {
        return false;
    }
    // Tries each start, from the last place a 22-byte record fits back to the tail's first byte,
    // so the end record nearest the file's end wins. A 100-byte file is tried first at offset 78.
    for (std::size_t at = tail.size() - kEndRecordBytes + 1; at-- > 0;) {
        const unsigned char* record = tail.data() + at;
        // A signature whose declared comment would run past the file's end is passed over, and the
        // scan goes on toward the start.
        if (little(record, 4) != kEndRecord || at + kEndRecordBytes + little(record + 20, 2) > tail.size()) {
            continue;
        }
        const std::uint64_t recordAt = tailStart + at;
        // Entry count, directory size and directory offset, with the record's own offset as the
        // limit the directory must end by.
        end = {little(record + 10, 2), little(record + 12, 4), little(record + 16, 4), recordAt};
        // Both disk numbers must be zero.
        if (little(record + 4, 2) != 0 || little(record + 6, 2) != 0) {
            return false; // an archive split over several disks is no report
        }
        unsigned char locator[kLocatorBytes];
        // With no locator right before the end record the archive is classic, and its own values
        // stand.
        if (recordAt < kLocatorBytes || !source.readAt(recordAt - kLocatorBytes, locator, sizeof(locator))
            || little(locator, 4) != kZip64Locator) {
            return true;
        }
        // The zip64 end record holds the counts and offsets that do not fit in the classic one.
        const std::uint64_t zip64At = little(locator + 8, 8);
        unsigned char zip64[kZip64EndRecordBytes];
        // The zip64 record must lie wholly before the locator. recordAt is already known to be at
        // least kLocatorBytes, so none of these subtractions underflow.
        if (zip64At > recordAt - kLocatorBytes || recordAt - kLocatorBytes - zip64At < sizeof(zip64)
            || !source.readAt(zip64At, zip64, sizeof(zip64)) || little(zip64, 4) != kZip64EndRecord) {
            return false;
        }
        // The limit moves back to the zip64 record's offset, so the directory must end before it.
        end = {little(zip64 + 32, 8), little(zip64 + 40, 8), little(zip64 + 48, 8), zip64At};
        return true;
    }
    return false;
}

// The sizes and offset that the classic fields leave to the zip64 extra field, in its order.
[[nodiscard]] bool applyZip64Field(const unsigned char* extra, std::size_t length, ZipDirectoryEntry& entry,
    bool diskInField)
{
    const bool sizeInField = entry.size == kInZip64Field32;
    const bool compressedInField = entry.compressedSize == kInZip64Field32;
    const bool offsetInField = entry.localOffset == kInZip64Field32;
    // No field is marked, so nothing is read from the extra data.
    if (!sizeInField && !compressedInField && !offsetInField && !diskInField) {
        return true;
    }
    // Walks the extra data as id, length and body; a body running past the extra data fails the
    // entry.
    for (std::size_t at = 0; at + 4 <= length;) {
        const std::size_t id = static_cast<std::size_t>(little(extra + at, 2));
        const std::size_t fieldBytes = static_cast<std::size_t>(little(extra + at + 2, 2));
        if (fieldBytes > length - at - 4) {
            return false;
        }
        if (id == kZip64Field) {
            const unsigned char* field = extra + at + 4;
            std::size_t used = 0;
            // Values are present only for marked fields, in this order. With only the offset
            // marked, the field's first 8 bytes are the offset.
            for (std::uint64_t* value : {&entry.size, &entry.compressedSize, &entry.localOffset}) {
                if (*value != kInZip64Field32) {
                    continue;
                }
                if (fieldBytes - used < 8) {
                    return false;
                }
                *value = little(field + used, 8);
                used += 8;
            }
            // A marked disk number needs 4 more bytes, and they must be zero.
            return !diskInField || (fieldBytes - used >= 4 && little(field + used, 4) == 0);
        }
        at += 4 + fieldBytes;
    }
    // A marked field with no zip64 extra field fails.
    return false;
}

// Sorted by where they begin, no entry's local header and data may reach into the next one's, nor
// into the central directory: so no byte of the archive is read under two names.
[[nodiscard]] bool checkLocalRanges(ZipCentralDirectory& directory, std::uint64_t directoryStart, std::string& why)
{
    const std::vector<ZipDirectoryEntry>& entries = directory.entries;
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return entries[a].localOffset < entries[b].localOffset; });
    // Each entry's room ends at the next entry's local offset in sorted order, or at
    // directoryStart for the last one.
    directory.roomEnds.assign(entries.size(), directoryStart);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const ZipDirectoryEntry& entry = entries[order[k]];
        const std::uint64_t roomEnd = k + 1 < order.size() ? entries[order[k + 1]].localOffset : directoryStart;
        // The local header's fixed part plus the central record's name. An entry at offset 0 named
        // "a.txt" with 100 compressed bytes needs its room to end at 135 or later.
        const std::uint64_t least = kLocalHeaderBytes + entry.name.size();
        // Checked in this order so that no subtraction underflows.
        if (entry.localOffset > roomEnd || roomEnd - entry.localOffset < least
            || roomEnd - entry.localOffset - least < entry.compressedSize) {
            if (k + 1 == order.size()) {
                why = "its entry " + quotedName(entry.name) + " runs into the central directory; nothing of it was read";
            } else {
                const ZipDirectoryEntry& next = entries[order[k + 1]];
                // Equal offsets mean two names for the same bytes.
                why = "its entries " + quotedName(entry.name) + " and " + quotedName(next.name)
                    + (next.localOffset == entry.localOffset ? " share their data" : " overlap")
                    + ", which no report's entries do; nothing of it was read";
            }
            return false;
        }
        directory.roomEnds[order[k]] = roomEnd;
    }
    return true;
}

} // namespace

std::string implausibleSize(const ZipDirectoryEntry& entry, std::uint64_t archiveBytes)
{
    // Checks run in this order and the first that fails is reported; an empty result means the
    // entry is plausible.
    if (entry.compressedSize > archiveBytes) {
        return "declares " + sizeText(entry.compressedSize) + " of data in an archive of " + sizeText(archiveBytes);
    }
    if (entry.method == 0 && entry.size != entry.compressedSize) {
        return "is stored but declares " + sizeText(entry.size) + " from " + sizeText(entry.compressedSize);
    }
    // 1,000 deflated bytes may declare at most 1,032,064 bytes.
    if (entry.method == Z_DEFLATED && entry.size > entry.compressedSize * kDeflateMostRatio + kDeflateMargin) {
        return "declares " + sizeText(entry.size) + ", more than its " + sizeText(entry.compressedSize)
            + " of compressed data can hold";
    }
    if (entry.method != 0 && entry.method != Z_DEFLATED) {
        return "uses compression method " + std::to_string(entry.method) + ", which a report never uses";
    }
    return {};
}

bool readCentralDirectory(CByteSource& source, CReportBudget* budget, ZipCentralDirectory& directory,
    std::string& why)
{
    // Starts from empty, so the count in a damage message is the number of records this read took
    // in.
    directory = ZipCentralDirectory{};
    EndRecords end;
    if (!findEndRecords(source, end) || end.directoryStart > end.directoryLimit
        || end.directoryBytes > end.directoryLimit - end.directoryStart) {
        why = "it is not a readable zip archive (no end record, or a damaged central directory)";
        return false;
    }
    // Reports how many records were read before the damage.
    const auto damaged = [&] {
        why = "its central directory is damaged after " + std::to_string(directory.entries.size()) + " entries";
        return false;
    };
    // Each record is at least 46 bytes, so 460 directory bytes allow at most 10 entries. This is
    // checked before anything is reserved or charged.
    if (end.entries > end.directoryBytes / kCentralRecordBytes) {
        return damaged();
    }
    // Charged per entry: the entry itself and one 64-bit value, the size of one roomEnds slot.
    const std::uint64_t perEntry = sizeof(ZipDirectoryEntry) + sizeof(std::uint64_t);
    // Keeps the charge below and the reserve from overflowing.
    if (end.entries > std::numeric_limits<std::size_t>::max() / perEntry) {
        return damaged();
    }
    if (budget && !budget->hold(end.entries * perEntry, "the archive's list of entries")) {
        why = budget->exceededLine();
        return false;
    }
    directory.entries.reserve(static_cast<std::size_t>(end.entries));
    // Bounded to the directory, so no record is read past its declared end.
    CForwardReader records(source, end.directoryStart, end.directoryStart + end.directoryBytes);
    std::uint64_t declared = 0;
    for (std::uint64_t i = 0; i < end.entries; ++i) {
        const unsigned char* record = records.next(kCentralRecordBytes);
        if (!record || little(record, 4) != kCentralRecord) {
            return damaged();
        }
        // Lengths of the name, extra data and comment that follow the fixed record.
        const std::size_t nameBytes = static_cast<std::size_t>(little(record + 28, 2));
        const std::size_t extraBytes = static_cast<std::size_t>(little(record + 30, 2));
        const std::size_t commentBytes = static_cast<std::size_t>(little(record + 32, 2));
        ZipDirectoryEntry entry;
        const auto flags = static_cast<std::uint16_t>(little(record + 8, 2));
        entry.method = static_cast<int>(little(record + 10, 2));
        entry.crc32 = static_cast<std::uint32_t>(little(record + 16, 4));
        entry.compressedSize = little(record + 20, 4);
        entry.size = little(record + 24, 4);
        // A disk-start field of 0xFFFF is resolved by the zip64 field; any other nonzero value is
        // damage.
        const bool diskInField = little(record + 34, 2) == kInZip64Field16;
        if (!diskInField && little(record + 34, 2) != 0) {
            return damaged();
        }
        entry.localOffset = little(record + 42, 4);
        // A name over kLongestName counts as damage without being read.
        const unsigned char* name = nameBytes <= kLongestName ? records.next(nameBytes) : nullptr;
        if (!name) {
            return damaged();
        }
        entry.name.assign(reinterpret_cast<const char*>(name), nameBytes);
        const unsigned char* extra = records.next(extraBytes);
        // The comment is skipped, not kept.
        if (!extra || !applyZip64Field(extra, extraBytes, entry, diskInField) || !records.next(commentBytes)) {
            return damaged();
        }
        if (flags & kEncryptedFlag) {
            why = "its entry " + quotedName(entry.name) + " is encrypted with a zip password, which a report never is";
            return false;
        }
        // Runs after the zip64 values are applied, so it judges the real 64-bit sizes.
        const std::string implausible = implausibleSize(entry, source.size());
        if (!implausible.empty()) {
            why = "its entry " + quotedName(entry.name) + " " + implausible + "; nothing of it was read";
            return false;
        }
        // Each name is charged as it is kept.
        if (budget && !budget->hold(entry.name.size(), "the archive's list of entries")) {
            why = budget->exceededLine();
            return false;
        }
        declared += entry.size;
        directory.entries.push_back(std::move(entry));
    }
    // Ranges can only be checked once every entry's offset is known.
    if (!checkLocalRanges(directory, end.directoryStart, why)) {
        return false;
    }
    if (budget) {
        budget->allowInflating(declared);
    }
    return true;
}

} // namespace prt
