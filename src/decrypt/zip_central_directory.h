#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decrypt/byte_source.h"
#include "decrypt/report_budget.h"

namespace prt {

// One entry as the archive's central directory declares it.
struct ZipDirectoryEntry {
    std::string name; // exactly as stored (the tool stores UTF-8 with backslashes)
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint32_t crc32 = 0;
    int method = 0;
    std::uint64_t localOffset = 0; // where its local header begins
};

// The archive's central directory, read by the companion itself so that it reads the same on every
// platform: the zip64 forms (the end records, and the extra field with the sizes and offsets that
// do not fit in 32 bits) are taken wherever the classic fields say so.
struct ZipCentralDirectory {
    std::vector<ZipDirectoryEntry> entries;
    // For each entry, where the next local header (or the central directory) begins: its local
    // header and data must end there.
    std::vector<std::uint64_t> roomEnds;
};

// False, with why, when the archive has no readable central directory, declares a size it cannot
// hold, or has entries whose local ranges overlap or share their data (one set of bytes read under
// many names). The entries kept are charged to the budget, when there is one.
[[nodiscard]] bool readCentralDirectory(CByteSource& source, CReportBudget* budget, ZipCentralDirectory& directory,
    std::string& why);

// What the reader says of a size an entry declares: empty when the archive can hold it.
std::string implausibleSize(const ZipDirectoryEntry& entry, std::uint64_t archiveBytes);

} // namespace prt
