#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "decrypt/byte_source.h"
#include "decrypt/report_budget.h"
#include "decrypt/zip_central_directory.h"

namespace prt {

// How reading one entry ended.
struct EntryRead {
    bool ok = false;         // every declared byte came, and the CRC-32 matches
    bool stopped = false;    // the reader of the pieces asked to stop
    std::string why;         // what went wrong, for the user, when not ok
    std::uint64_t bytes = 0; // how many bytes came out
    std::uint32_t crc32 = 0; // of those bytes
};

// A zip archive read through a byte source. Nothing an entry declares is trusted: a size that the
// archive cannot hold, or entries that overlap, refuse the archive before any entry is read;
// entries are read in pieces of at most kPieceBytes and never past what they declare, so memory
// never follows what an entry claims; and what is inflated counts against the report's budget.
class CZipReader {
public:
    static constexpr std::size_t kPieceBytes = 1 << 20;

    CZipReader();
    ~CZipReader();
    CZipReader(const CZipReader&) = delete;
    CZipReader& operator=(const CZipReader&) = delete;

    // Reads the central directory; false, with why, when the archive cannot be read or declares
    // more than it can hold. The source (and the budget, when given) must outlive the archive.
    [[nodiscard]] bool open(CByteSource& source, std::string& why, CReportBudget* budget = nullptr);
    const std::vector<ZipDirectoryEntry>& entries() const { return directory_.entries; }
    // The index of the entry of that name, or entries().size().
    std::size_t find(std::string_view name) const;

    // Hands the entry's bytes to onPiece in order; onPiece returns false to stop (then not ok).
    [[nodiscard]] EntryRead read(std::size_t index, const std::function<bool(const char*, std::size_t)>& onPiece);
    // The entry whole, when it declares at most limit bytes.
    [[nodiscard]] EntryRead readWhole(std::size_t index, std::string& bytes, std::uint64_t limit);

    // One entry read from its start in steps, for readers that go through it more than once: the
    // next up to count bytes, 0 at its end, -1 on damaged data (why() says why). One entry is open
    // at a time.
    [[nodiscard]] bool startReading(std::size_t index);
    [[nodiscard]] long long readNext(char* buffer, std::size_t count);
    void stopReading();
    const std::string& why() const;

private:
    struct Stream;

    std::unique_ptr<CReadAheadSource> source_;
    CReportBudget* budget_ = nullptr;
    ZipCentralDirectory directory_;
    std::unique_ptr<Stream> stream_;
};

} // namespace prt
