#pragma once

#include <cstdint>
#include <string>

namespace prt {

// Small minidumps made up for tests, in the format the system's dump writer uses: little-endian
// numbers, a 32-byte header, a directory of 12-byte entries, the streams after it.

inline void putLittleEndian(std::string& bytes, std::size_t at, std::uint64_t value, int count)
{
    if (bytes.size() < at + count) {
        bytes.resize(at + count, '\0');
    }
    for (int i = 0; i < count; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Offsets in smallMinidump's bytes.
inline constexpr std::size_t kSmallDumpDirectory = 32;
inline constexpr std::size_t kSmallDumpMemoryList = 44;
inline constexpr std::size_t kSmallDumpMemory = 76;

// A whole full dump: header, a directory of one stream, the 64-bit memory list (stream type 9)
// of one range whose bytes are memory.
inline std::string smallMinidump(const std::string& memory)
{
    std::string bytes;
    putLittleEndian(bytes, 0, 0x504D444D, 4); // "MDMP"
    putLittleEndian(bytes, 4, 0xA793, 4);
    putLittleEndian(bytes, 8, 1, 4);
    putLittleEndian(bytes, 12, kSmallDumpDirectory, 4);
    putLittleEndian(bytes, 16, 0, 16);
    putLittleEndian(bytes, kSmallDumpDirectory, 9, 4);
    putLittleEndian(bytes, kSmallDumpDirectory + 4, 32, 4);
    putLittleEndian(bytes, kSmallDumpDirectory + 8, kSmallDumpMemoryList, 4);
    putLittleEndian(bytes, kSmallDumpMemoryList, 1, 8);
    putLittleEndian(bytes, kSmallDumpMemoryList + 8, kSmallDumpMemory, 8);
    putLittleEndian(bytes, kSmallDumpMemoryList + 16, 0x10000, 8);
    putLittleEndian(bytes, kSmallDumpMemoryList + 24, memory.size(), 8);
    return bytes + memory;
}

// A whole full dump as the tool's own dumps are marked ("made by VosselPRT" in stream 0x56505254),
// made at madeAt (seconds since 1970, UTC), of processId (the misc-info stream), with an exception
// stream of exceptionCode when it is not 0, and the memory list of one range whose bytes are memory.
inline std::string markedMinidump(const std::string& memory, std::uint32_t processId, std::uint32_t exceptionCode,
    std::uint32_t madeAt)
{
    const std::string mark = "made by VosselPRT";
    const std::size_t streams = exceptionCode ? 4 : 3;
    const std::size_t directory = 32;
    const std::size_t memoryList = directory + streams * 12;
    const std::size_t markAt = memoryList + 32;
    const std::size_t miscAt = markAt + mark.size();
    const std::size_t exceptionAt = miscAt + 24;
    const std::size_t memoryAt = exceptionAt + (exceptionCode ? 168 : 0);
    std::string bytes;
    putLittleEndian(bytes, 0, 0x504D444D, 4); // "MDMP"
    putLittleEndian(bytes, 4, 0xA793, 4);
    putLittleEndian(bytes, 8, streams, 4);
    putLittleEndian(bytes, 12, directory, 4);
    putLittleEndian(bytes, 16, 0, 4);
    putLittleEndian(bytes, 20, madeAt, 4);
    putLittleEndian(bytes, 24, 0, 8);
    const auto entry = [&](std::size_t index, std::uint32_t type, std::size_t size, std::size_t rva) {
        putLittleEndian(bytes, directory + index * 12, type, 4);
        putLittleEndian(bytes, directory + index * 12 + 4, size, 4);
        putLittleEndian(bytes, directory + index * 12 + 8, rva, 4);
    };
    entry(0, 9, 32, memoryList);
    entry(1, 0x56505254, mark.size(), markAt);
    entry(2, 15, 24, miscAt);
    if (exceptionCode) {
        entry(3, 6, 168, exceptionAt);
    }
    putLittleEndian(bytes, memoryList, 1, 8);
    putLittleEndian(bytes, memoryList + 8, memoryAt, 8);
    putLittleEndian(bytes, memoryList + 16, 0x10000, 8);
    putLittleEndian(bytes, memoryList + 24, memory.size(), 8);
    bytes.replace(markAt, mark.size(), mark);
    putLittleEndian(bytes, miscAt, 24, 4);
    putLittleEndian(bytes, miscAt + 4, 1, 4); // the process id is set
    putLittleEndian(bytes, miscAt + 8, processId, 4);
    putLittleEndian(bytes, miscAt + 12, 0, 12);
    if (exceptionCode) {
        putLittleEndian(bytes, exceptionAt, 1, 4); // the thread
        putLittleEndian(bytes, exceptionAt + 8, exceptionCode, 4);
        putLittleEndian(bytes, exceptionAt + 12, 0, 156);
    }
    return bytes + memory;
}

} // namespace prt
