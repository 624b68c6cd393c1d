#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decrypt/byte_source.h"
#include "decrypt/minidump_reader.h"

namespace prt {

// The crashed process's memory as far as the dump holds it, read by address. A read is served
// only when all its bytes lie in one range the dump holds (ranges lie inside the file, the reader
// checked that), so nothing a walk is led to by the dump's own values reads outside it. Pieces
// of the file already read are kept in a few windows, since a walk reads the same stack and
// tables again and again.
class CDumpMemory {
public:
    static constexpr std::size_t kWindowBytes = 16 * 1024;
    static constexpr std::size_t kWindows = 32;
    // What the windows keep, charged once to the report's budget by whoever makes one.
    static constexpr std::uint64_t kHeldBytes = kWindows * kWindowBytes;

    CDumpMemory(CByteSource& dump, const MinidumpFacts& facts);

    // The range that holds address, or null.
    const MinidumpMemoryRange* rangeAt(std::uint64_t address) const;
    [[nodiscard]] bool read(std::uint64_t address, void* buffer, std::size_t count);
    // A little-endian number of width bytes (4 or 8).
    [[nodiscard]] bool readNumber(std::uint64_t address, int width, std::uint64_t& value);
    // A string ending in a null character, of at most most bytes; false when the dump does not
    // hold it all.
    [[nodiscard]] bool readText(std::uint64_t address, std::size_t most, std::string& text);

private:
    struct Window {
        std::uint64_t offset = 0;
        std::string bytes;
    };
    [[nodiscard]] bool readFile(std::uint64_t offset, char* buffer, std::size_t count);

    CByteSource& dump_;
    const std::vector<MinidumpMemoryRange>& ranges_;
    std::vector<Window> windows_;
    std::size_t nextWindow_ = 0;
};

} // namespace prt
