/*
 * Checks minidump bytes for wholeness and reads a few facts from them, all through a
 * DumpBytesReader: tests supply bytes, and the file functions supply a positioned ReadFile loop.
 * DumpView bounds every offset and count by the file size before reading. Its list checks read
 * records in pieces and test where each record points. isCompleteMinidump walks the header and
 * stream directory strictly, while readDumpFacts walks the same directory leniently for the mark,
 * misc info and exception streams. isWholeDumpOf adds the process's exit time to the completeness
 * check.
 */
#include "sysinfo/minidump_check.h"

#include <vector>

#include "base/little_endian.h"
#include "base/scoped_handle.h"
#include "sysinfo/dump_mark.h"

namespace prt {

namespace {

constexpr std::uint32_t kSignature = 0x504D444D; // "MDMP"
constexpr std::uint32_t kVersion = 0xA793;
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDirectoryEntrySize = 12;
constexpr std::size_t kMemoryDescriptorSize = 16;
constexpr std::size_t kThreadSize = 48;
// Far more streams than any writer makes; a directory claiming more is no dump.
constexpr std::uint32_t kMostStreams = 4096;
// Descriptors are read in pieces of this many, however many ranges a full dump has.
constexpr std::uint64_t kDescriptorsPerRead = 4096;

constexpr std::uint32_t kThreadListStream = 3;
constexpr std::uint32_t kMemoryListStream = 5;
constexpr std::uint32_t kMemory64ListStream = 9;
constexpr std::uint32_t kExceptionStream = 6;
constexpr std::uint32_t kMiscInfoStream = 15;
constexpr std::uint32_t kMiscProcessIdFlag = 0x1;

class DumpView {
public:
    // Holds the reader by reference, so the view must not outlive it; each view here lives only
    // within one call.
    DumpView(std::uint64_t size, const DumpBytesReader& read) : size_(size), read_(read) {}

    // The comparison is made as count <= size_ - offset after offset <= size_, so no sum can
    // overflow. For a 100-byte file, offset 90 with count 10 is inside, and count 11 is not.
    bool inside(std::uint64_t offset, std::uint64_t count) const { return offset <= size_ && count <= size_ - offset; }

    bool bytes(std::uint64_t offset, std::size_t count, std::vector<unsigned char>& into) const
    {
        into.assign(count, 0);
        // into is zero-filled to count even on failure, and a zero count succeeds without calling
        // the reader.
        return inside(offset, count) && (count == 0 || read_(offset, into.data(), count));
    }

    // Every descriptor (StartOfMemoryRange, then a location of 32-bit size and place) inside.
    bool memoryList(std::uint64_t rva, std::uint64_t size, std::uint64_t& ranges) const
    {
        std::vector<unsigned char> head;
        if (size < 4 || !bytes(rva, 4, head)) {
            return false;
        }
        ranges = readLittleEndian(head.data(), 4);
        // A forged count cannot drive reads past the stream: a 36-byte stream holds at most
        // (36-4)/16 = 2 descriptors.
        return ranges <= (size - 4) / kMemoryDescriptorSize
            && eachRecord(rva + 4, ranges, kMemoryDescriptorSize, [this](const unsigned char* d) {
                   return inside(readLittleEndian(d + 12, 4), readLittleEndian(d + 8, 4));
               });
    }

    // The ranges' data lies back to back from the list's base.
    bool memory64List(std::uint64_t rva, std::uint64_t size, std::uint64_t& ranges) const
    {
        std::vector<unsigned char> head;
        if (size < 16 || !bytes(rva, 16, head)) {
            return false;
        }
        ranges = readLittleEndian(head.data(), 8);
        // end starts at the list's base and grows by each range's length, so every range must fit
        // right after the one before it.
        std::uint64_t end = readLittleEndian(head.data() + 8, 8);
        return ranges <= (size - 16) / kMemoryDescriptorSize
            && eachRecord(rva + 16, ranges, kMemoryDescriptorSize, [&](const unsigned char* d) {
                   const std::uint64_t length = readLittleEndian(d + 8, 8);
                   if (!inside(end, length)) {
                       return false;
                   }
                   // This cannot overflow, because inside has already ensured that length <= size_
                   // - end.
                   end += length;
                   return true;
               });
    }

    // Each thread's stack and context.
    bool threadList(std::uint64_t rva, std::uint64_t size) const
    {
        std::vector<unsigned char> head;
        if (size < 4 || !bytes(rva, 4, head)) {
            return false;
        }
        const std::uint64_t threads = readLittleEndian(head.data(), 4);
        // Each 48-byte thread record holds two size-and-place pairs, at bytes 32/36 and 40/44, and
        // both must lie inside the file.
        return threads <= (size - 4) / kThreadSize
            && eachRecord(rva + 4, threads, kThreadSize, [this](const unsigned char* t) {
                   return inside(readLittleEndian(t + 36, 4), readLittleEndian(t + 32, 4))
                       && inside(readLittleEndian(t + 44, 4), readLittleEndian(t + 40, 4));
               });
    }

private:
    template <typename Check>
    bool eachRecord(std::uint64_t at, std::uint64_t count, std::size_t recordSize, Check check) const
    {
        std::vector<unsigned char> piece;
        for (std::uint64_t done = 0; done < count;) {
            // The last piece takes the remainder: 10000 records are read as 4096, 4096 and 1808.
            const std::uint64_t some = count - done < kDescriptorsPerRead ? count - done : kDescriptorsPerRead;
            // A piece is at most 4096 records, so for 48-byte thread records one read asks for at
            // most 196608 bytes.
            if (!bytes(at + done * recordSize, static_cast<std::size_t>(some * recordSize), piece)) {
                return false;
            }
            for (std::uint64_t i = 0; i < some; ++i) {
                if (!check(piece.data() + i * recordSize)) {
                    return false;
                }
            }
            done += some;
        }
        return true;
    }

    std::uint64_t size_;
    const DumpBytesReader& read_;
};

} // namespace

bool isCompleteMinidump(std::uint64_t fileSize, const DumpBytesReader& read, bool withMemory)
{
    const DumpView dump(fileSize, read);
    std::vector<unsigned char> header;
    // Only the low 16 bits of the version field are compared; the high half is not checked.
    if (!dump.bytes(0, kHeaderSize, header) || readLittleEndian(header.data(), 4) != kSignature
        || (readLittleEndian(header.data() + 4, 4) & 0xFFFF) != kVersion) {
        return false;
    }
    const std::uint64_t streams = readLittleEndian(header.data() + 8, 4);
    const std::uint64_t directoryRva = readLittleEndian(header.data() + 12, 4);
    std::vector<unsigned char> directory;
    // A dump with no streams, or more than kMostStreams, is rejected before its directory is read.
    // The cap also keeps the directory read at most 49152 bytes.
    if (streams == 0 || streams > kMostStreams
        || !dump.bytes(directoryRva, static_cast<std::size_t>(streams * kDirectoryEntrySize), directory)) {
        return false;
    }
    bool memory = false;
    for (std::uint64_t i = 0; i < streams; ++i) {
        const unsigned char* entry = directory.data() + i * kDirectoryEntrySize;
        const std::uint32_t type = readLittleEndian<std::uint32_t>(entry);
        const std::uint64_t size = readLittleEndian(entry + 4, 4);
        const std::uint64_t rva = readLittleEndian(entry + 8, 4);
        // Every stream, of whatever type, must lie inside the file, even the types that are not
        // examined further.
        if (!dump.inside(rva, size)) {
            return false;
        }
        std::uint64_t ranges = 0;
        // Other stream types pass after the bounds check, and a memory list with zero ranges
        // passes too.
        if ((type == kMemoryListStream && !dump.memoryList(rva, size, ranges))
            || (type == kMemory64ListStream && !dump.memory64List(rva, size, ranges))
            || (type == kThreadListStream && !dump.threadList(rva, size))) {
            return false;
        }
        // This becomes true once any memory list of either kind names at least one range; thread
        // lists leave ranges at zero.
        memory = memory || ranges > 0;
    }
    // Without withMemory, a dump that passes only the bounds checks counts as complete.
    return memory || !withMemory;
}

namespace {

// Reads of file at any offset, in pieces the system takes at once.
DumpBytesReader fileReader(HANDLE file)
{
    return [file](std::uint64_t offset, void* buffer, std::size_t count) {
        auto* bytes = static_cast<unsigned char*>(buffer);
        while (count > 0) {
            OVERLAPPED at = {};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            // Each ReadFile asks for at most 0x100000 bytes, and the OVERLAPPED offset positions
            // every read regardless of the file pointer.
            const DWORD wanted = count < 0x100000 ? static_cast<DWORD>(count) : 0x100000;
            DWORD read = 0;
            // A zero-byte read means the file ended before count bytes; without this test the loop
            // would never end.
            if (!ReadFile(file, bytes, wanted, &read, &at) || read == 0) {
                return false;
            }
            bytes += read;
            offset += read;
            count -= read;
        }
        return true;
    };
}

std::optional<std::uint64_t> fileSize(HANDLE file)
{
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

} // namespace

bool isCompleteMinidumpFile(HANDLE file, bool withMemory)
{
    const std::optional<std::uint64_t> size = fileSize(file);
    return size && isCompleteMinidump(*size, fileReader(file), withMemory);
}

DumpFacts readDumpFacts(std::uint64_t fileSize, const DumpBytesReader& read)
{
    DumpFacts facts;
    const DumpView dump(fileSize, read);
    std::vector<unsigned char> header;
    // Unlike isCompleteMinidump, the version is not checked, and a bad header yields empty facts
    // rather than failure.
    if (!dump.bytes(0, kHeaderSize, header) || readLittleEndian(header.data(), 4) != kSignature) {
        return facts;
    }
    // A header time of zero is taken to mean the dump does not say when it was written.
    if (const std::uint32_t madeAt = readLittleEndian<std::uint32_t>(header.data() + 20); madeAt != 0) {
        facts.madeAt = madeAt;
    }
    const std::uint64_t streams = readLittleEndian(header.data() + 8, 4);
    std::vector<unsigned char> directory;
    // A directory outside the file keeps the header's time but gives no stream facts; zero streams
    // reads nothing and finds nothing.
    if (streams > kMostStreams
        || !dump.bytes(readLittleEndian(header.data() + 12, 4), static_cast<std::size_t>(streams * kDirectoryEntrySize),
            directory)) {
        return facts;
    }
    const std::string mark(kToolDumpMarkText);
    // When a stream type appears more than once, the last matching stream sets its fact.
    for (std::uint64_t i = 0; i < streams; ++i) {
        const unsigned char* entry = directory.data() + i * kDirectoryEntrySize;
        const std::uint32_t type = readLittleEndian<std::uint32_t>(entry);
        const std::uint64_t size = readLittleEndian(entry + 4, 4);
        const std::uint64_t rva = readLittleEndian(entry + 8, 4);
        std::vector<unsigned char> content;
        // The mark counts only when the stream matches the tool's text exactly in size and bytes.
        if (type == kToolDumpMarkStreamType && size == mark.size() && dump.bytes(rva, mark.size(), content)
            && std::string(content.begin(), content.end()) == mark) {
            facts.toolMark = true;
        } else if (type == kMiscInfoStream && size >= 12 && dump.bytes(rva, 12, content)
            && (readLittleEndian(content.data() + 4, 4) & kMiscProcessIdFlag)) {
            facts.processId = readLittleEndian<std::uint32_t>(content.data() + 8);
        } else if (type == kExceptionStream && size >= 12 && dump.bytes(rva, 12, content)) {
            // The thread, an alignment word, then the record, whose code comes first.
            facts.exceptionCode = readLittleEndian<std::uint32_t>(content.data() + 8);
        }
    }
    return facts;
}

bool hasToolDumpMark(std::uint64_t fileSize, const DumpBytesReader& read)
{
    return readDumpFacts(fileSize, read).toolMark;
}

DumpFacts readDumpFactsFile(const std::wstring& path)
{
    // Every share mode is allowed, so a dump that another handle still holds open can be read.
    ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return {};
    }
    const std::optional<std::uint64_t> size = fileSize(file.get());
    return size ? readDumpFacts(*size, fileReader(file.get())) : DumpFacts{};
}

bool hasToolDumpMarkFile(const std::wstring& path)
{
    return readDumpFactsFile(path).toolMark;
}

bool isCompleteMinidumpFile(const std::wstring& path, bool withMemory)
{
    ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && isCompleteMinidumpFile(file.get(), withMemory);
}

bool endedBeforeDumpFinished(bool stillRunning, const std::optional<FILETIME>& exitTime, const FILETIME& dumpFinished)
{
    // An exit time that cannot be read never counts as ending early, so such a dump is judged by
    // its contents alone.
    return !stillRunning && exitTime && CompareFileTime(&*exitTime, &dumpFinished) < 0;
}

FILETIME dumpFinishedNow()
{
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    return now;
}

bool isWholeDumpOf(HANDLE process, HANDLE file, const FILETIME& dumpFinished)
{
    const bool stillRunning = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    std::optional<FILETIME> exitTime;
    FILETIME created = {};
    FILETIME exited = {};
    FILETIME kernel = {};
    FILETIME user = {};
    // Exit times are read only for an ended process; if GetProcessTimes fails, exitTime stays
    // empty.
    if (!stillRunning && GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        exitTime = exited;
    }
    // The process test comes first, so a process that ended early skips reading the whole file.
    return !endedBeforeDumpFinished(stillRunning, exitTime, dumpFinished) && isCompleteMinidumpFile(file, true);
}

} // namespace prt
