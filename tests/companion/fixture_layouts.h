#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fixture_report.h"

namespace prt {

// Reports that no honest writer makes, or far larger inside than on disk, made by the tests in a
// few milliseconds and a few kilobytes: the crafted inputs of the companion's budget tests and
// the fuzzers' seeds. Nothing is stored; everything is made where it is used.

// Content described as head, then unit repeated count times, then tail: 64 MB of empty lines, a
// 4.25 GiB dump of which all but the start is zeros.
struct RepeatedContent {
    std::string head;
    std::string unit;
    std::uint64_t count = 0;
    std::string tail;

    std::uint64_t size() const { return head.size() + unit.size() * count + tail.size(); }
    // Hands the content over in pieces of about 1 MiB, in order.
    void forEachPiece(const std::function<void(const std::string&)>& onPiece) const;
};

// The entry holding that content, deflated without ever holding it: one piece of repeats is
// deflated once, given the 32 KiB before it as its dictionary, and its output (which ends on a
// byte boundary) stands for every such piece; the CRC-32 is combined the same way.
FixtureEntry repeatedEntry(const std::string& name, const RepeatedContent& content);
// Its SHA-256, hashed piece by piece (seconds for gigabytes).
std::string repeatedSha256(const RepeatedContent& content);

// A zip archive put together record by record, for layouts a zip writer never makes: central
// records that share one local entry, a million tiny records, the zip64 forms for small sizes.
class CZipAssembler {
public:
    // A local header and the data as given (stored, or already deflated); returns its offset.
    std::uint64_t addLocal(const std::string& name, const std::string& data, int method, std::uint32_t crc,
        std::uint64_t size);
    // A central record for a local entry; with zip64 its sizes and offset go in the zip64 extra
    // field, the classic fields saying so.
    void addCentral(const std::string& name, std::uint64_t localOffset, int method, std::uint32_t crc,
        std::uint64_t compressedSize, std::uint64_t size, bool zip64 = false);
    // The archive: what was added, the central directory and the end records (zip64 ones too).
    std::string finish(bool zip64End = false);

private:
    std::string archive_;
    std::string central_;
    std::uint64_t records_ = 0;
};

// The CRC-32 of bytes, as zlib counts it.
std::uint32_t crcOf(const std::string& bytes);

} // namespace prt
