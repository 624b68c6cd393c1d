/*
 * Builds zip entries that are far larger uncompressed than on disk, along with their checksums,
 * without holding the content in memory. RepeatedContent stands for head + unit repeated count
 * times + tail. repeatedEntry deflates it in pieces of about a mebibyte, compressing the repeating
 * piece once, appending it again and again and combining CRC-32s. forEachPiece streams the same
 * bytes for hashing. CZipAssembler lays local records into archive_ and central records into
 * central_, and finish joins them with the end records, in ZIP64 form when asked.
 */
#include "fixture_layouts.h"

#include <zlib.h>

#include <algorithm>

#include "decrypt/entry_digest.h"

namespace prt {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;
// Deflate's window: a repeated piece must be at least this long so that its tail can serve as the
// next piece's dictionary.
constexpr std::size_t kWindowBytes = 32 * 1024;

// How many units make one repeating piece: about a mebibyte, never less than the window.
std::uint64_t unitsPerPiece(const std::string& unit)
{
    if (unit.empty()) {
        return 1;
    }
    // A 10-byte unit gives 1048576 / 10 = 104857 units and a 100000-byte unit gives 10. A
    // 2000000-byte unit gives 1, since 2000000 + 32768 over 2000000 rounds down.
    return std::max<std::uint64_t>(1, (std::max(kPieceBytes, kWindowBytes + unit.size())) / unit.size());
}

std::string repeated(const std::string& unit, std::uint64_t count)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(unit.size() * count));
    for (std::uint64_t i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// Raw deflate of bytes, as if the dictionary had come just before them; ends on a byte boundary
// (a sync flush) unless last.
std::string deflatePiece(const std::string& bytes, const std::string& dictionary, bool last)
{
    z_stream stream = {};
    // Negative window bits give raw deflate, with no zlib header or checksum, as a zip entry
    // stores it; level 6, 32 KiB window.
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (!dictionary.empty()) {
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
    }
    // deflateBound plus a margin for the sync flush's marker lets a single deflate call take all
    // the input.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // A sync flush ends on a byte boundary without setting the final-block bit, so the next piece
    // can be appended straight after. Only the last piece finishes the stream.
    deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// Pieces are a few mebibytes at most, so their length fits zlib's offset type on every platform.
std::uint32_t combined(std::uint32_t crc, std::uint32_t next, std::uint64_t nextBytes)
{
    // crc32_combine gives the CRC of the two runs joined from their CRCs and the second run's
    // length, so the whole content is never hashed at once.
    return static_cast<std::uint32_t>(crc32_combine(crc, next, static_cast<z_off_t>(nextBytes)));
}

void appendLittle(std::string& out, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

std::uint32_t crcOf(const std::string& bytes)
{
    // Starts from zlib's initial value, giving the CRC-32 that zip records store.
    return static_cast<std::uint32_t>(::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()),
        static_cast<uInt>(bytes.size())));
}

void RepeatedContent::forEachPiece(const std::function<void(const std::string&)>& onPiece) const
{
    // With a 10-byte unit and a count of 250000, this yields the head, two pieces of 104857 units,
    // then 40286 units with the tail. An empty unit yields just the head and the tail.
    const std::uint64_t perPiece = unitsPerPiece(unit);
    const std::string piece = repeated(unit, std::min(perPiece, count));
    std::uint64_t left = unit.empty() ? 0 : count;
    onPiece(head);
    while (left >= perPiece && left > 0) {
        onPiece(piece);
        left -= perPiece;
    }
    onPiece(repeated(unit, left) + tail);
}

FixtureEntry repeatedEntry(const std::string& name, const RepeatedContent& content)
{
    FixtureEntry entry;
    entry.name = name;
    entry.size = content.size();
    const std::uint64_t perPiece = unitsPerPiece(content.unit);
    // Content of at most one piece is deflated and checksummed whole.
    if (content.count <= perPiece || content.unit.empty()) {
        const std::string whole = content.head + repeated(content.unit, content.count) + content.tail;
        entry.deflated = deflatePiece(whole, "", true);
        entry.crc32 = crcOf(whole);
        return entry;
    }
    // The first piece with the head; then repeats, each after a window of the unit's own bytes;
    // then what is left with the tail.
    const std::string piece = repeated(content.unit, perPiece);
    // The last 32 KiB of a piece, which is exactly what precedes every later piece, whether the
    // piece before was the first one (after the head) or a repeat.
    const std::string dictionary = piece.substr(piece.size() - kWindowBytes);
    std::uint64_t left = content.count - perPiece;
    entry.deflated = deflatePiece(content.head + piece, "", false);
    entry.crc32 = crcOf(content.head + piece);
    // Every repeat follows the same window of bytes, so its compressed form is the same; it is
    // made once and appended as many times as needed.
    const std::string again = deflatePiece(piece, dictionary, false);
    const std::uint32_t pieceCrc = crcOf(piece);
    for (; left >= perPiece; left -= perPiece) {
        entry.deflated += again;
        entry.crc32 = combined(entry.crc32, pieceCrc, piece.size());
    }
    const std::string rest = repeated(content.unit, left) + content.tail;
    entry.deflated += deflatePiece(rest, dictionary, true);
    // The rest, possibly just the tail, ends the stream with the final block.
    entry.crc32 = combined(entry.crc32, crcOf(rest), rest.size());
    return entry;
}

std::string repeatedSha256(const RepeatedContent& content)
{
    CSha256 sha;
    content.forEachPiece([&](const std::string& piece) { sha.add(piece.data(), piece.size()); });
    return sha.hex();
}

std::uint64_t CZipAssembler::addLocal(const std::string& name, const std::string& data, int method, std::uint32_t crc,
    std::uint64_t size)
{
    // The offset of this record, returned so the central record can point at it.
    const std::uint64_t offset = archive_.size();
    appendLittle(archive_, 0x04034b50, 4);
    appendLittle(archive_, 20, 2);      // version needed
    // General-purpose flag bit 11 marks the name as UTF-8.
    appendLittle(archive_, 1 << 11, 2); // UTF-8 names
    appendLittle(archive_, static_cast<std::uint64_t>(method), 2);
    appendLittle(archive_, 0, 4);       // time and date
    appendLittle(archive_, crc, 4);
    // Sizes beyond 32 bits are clamped to 0xFFFFFFFF, the ZIP64 marker. The local record carries
    // no extra field with the real size.
    appendLittle(archive_, std::min<std::uint64_t>(data.size(), 0xFFFFFFFF), 4);
    appendLittle(archive_, std::min<std::uint64_t>(size, 0xFFFFFFFF), 4);
    appendLittle(archive_, name.size(), 2);
    appendLittle(archive_, 0, 2);
    archive_ += name;
    archive_ += data;
    return offset;
}

void CZipAssembler::addCentral(const std::string& name, std::uint64_t localOffset, int method, std::uint32_t crc,
    std::uint64_t compressedSize, std::uint64_t size, bool zip64)
{
    std::string extra;
    // The ZIP64 extra field, id 1 and 24 bytes long, holds the uncompressed size, the compressed
    // size and the local offset in that order. The 32-bit fields below then hold 0xFFFFFFFF.
    if (zip64) {
        appendLittle(extra, 0x0001, 2);
        appendLittle(extra, 24, 2);
        appendLittle(extra, size, 8);
        appendLittle(extra, compressedSize, 8);
        appendLittle(extra, localOffset, 8);
    }
    appendLittle(central_, 0x02014b50, 4);
    appendLittle(central_, zip64 ? 45 : 20, 2); // made by
    appendLittle(central_, zip64 ? 45 : 20, 2); // needed
    appendLittle(central_, 1 << 11, 2);
    appendLittle(central_, static_cast<std::uint64_t>(method), 2);
    appendLittle(central_, 0, 4);
    appendLittle(central_, crc, 4);
    appendLittle(central_, zip64 ? 0xFFFFFFFF : compressedSize, 4);
    appendLittle(central_, zip64 ? 0xFFFFFFFF : size, 4);
    appendLittle(central_, name.size(), 2);
    appendLittle(central_, extra.size(), 2);
    appendLittle(central_, 0, 2); // comment
    appendLittle(central_, 0, 2); // disk
    appendLittle(central_, 0, 2); // internal attributes
    appendLittle(central_, 0, 4); // external attributes
    appendLittle(central_, zip64 ? 0xFFFFFFFF : localOffset, 4);
    central_ += name;
    central_ += extra;
    ++records_;
}

std::string CZipAssembler::finish(bool zip64End)
{
    // Local records come first, then the central directory. directoryAt is where that directory
    // starts and endAt where the end records begin.
    std::string archive = archive_ + central_;
    const std::uint64_t directoryAt = archive_.size();
    const std::uint64_t endAt = archive.size();
    if (zip64End) {
        appendLittle(archive, 0x06064b50, 4);
        // 44 is the length of the rest of the ZIP64 end record after this size field. The locator
        // that follows points at the record and counts one disk.
        appendLittle(archive, 44, 8);
        appendLittle(archive, 45, 2);
        appendLittle(archive, 45, 2);
        appendLittle(archive, 0, 4);
        appendLittle(archive, 0, 4);
        appendLittle(archive, records_, 8);
        appendLittle(archive, records_, 8);
        appendLittle(archive, central_.size(), 8);
        appendLittle(archive, directoryAt, 8);
        appendLittle(archive, 0x07064b50, 4);
        appendLittle(archive, 0, 4);
        appendLittle(archive, endAt, 8);
        appendLittle(archive, 1, 4);
    }
    appendLittle(archive, 0x06054b50, 4);
    appendLittle(archive, 0, 4);
    // With ZIP64 end records the classic record holds only markers, which send readers to the
    // ZIP64 one. Otherwise the count is clamped, so 70000 records are written as 65535.
    const std::uint64_t count = zip64End ? 0xFFFF : std::min<std::uint64_t>(records_, 0xFFFF);
    appendLittle(archive, count, 2);
    appendLittle(archive, count, 2);
    appendLittle(archive, zip64End ? 0xFFFFFFFF : central_.size(), 4);
    appendLittle(archive, zip64End ? 0xFFFFFFFF : directoryAt, 4);
    appendLittle(archive, 0, 2);
    return archive;
}

} // namespace prt
