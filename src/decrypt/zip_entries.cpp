/*
 * Reads zip entries through a read-ahead copy of the caller's byte source, after
 * readCentralDirectory has checked the whole directory. open() replaces the source and the
 * directory. startReading() checks an entry's local header against the directory and sets up the
 * shared Stream. readNext() then hands out stored or raw-inflated bytes, never past the declared
 * size, charging each piece to the budget. read() and readWhole() drive that loop to the end and
 * judge the result by byte count and CRC-32, leaving the entry closed again.
 */
#include "decrypt/zip_entries.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"

namespace prt {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::size_t kLocalHeaderBytes = 30;
// Compressed bytes fetched from the source per call, into the one input buffer the Stream keeps.
constexpr std::size_t kInputBytes = 64 * 1024;

std::string sizeText(std::uint64_t bytes)
{
    return std::to_string(bytes) + " bytes";
}

} // namespace

// The entry being read: where its data lies, and the inflater, kept for the whole archive and
// reset per entry, so that a million small entries cost a million resets and no allocations.
struct CZipReader::Stream {
    // Negative window bits select raw deflate, since zip entries carry no zlib header; when this
    // fails, inflateReady stays false and startReading() refuses every entry.
    Stream() { inflateReady = inflateInit2(&inflater, -MAX_WBITS) == Z_OK; }
    ~Stream()
    {
        if (inflateReady) {
            inflateEnd(&inflater);
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    z_stream inflater = {};
    bool inflateReady = false;
    bool open = false;
    bool deflated = false;
    bool ended = false;
    std::uint64_t dataAt = 0;      // the next compressed byte
    std::uint64_t dataEnd = 0;     // past the last one
    std::uint64_t produced = 0;    // bytes handed out
    std::uint64_t declared = 0;    // bytes the entry declares
    std::unique_ptr<unsigned char[]> input{new unsigned char[kInputBytes]};
    std::unique_ptr<char[]> piece; // read()'s piece, made on first use
    std::string why;
};

CZipReader::CZipReader() : stream_(std::make_unique<Stream>()) {}

CZipReader::~CZipReader() = default;

bool CZipReader::open(CByteSource& source, std::string& why, CReportBudget* budget)
{
    // Any entry still open belongs to the previous source, which is dropped on the next line, so
    // it is closed first.
    stopReading();
    source_ = std::make_unique<CReadAheadSource>(source);
    budget_ = budget;
    if (!readCentralDirectory(*source_, budget, directory_, why)) {
        // On failure the directory is emptied, so entries() is empty and every index is out of
        // range rather than pointing into a half-read directory.
        directory_ = ZipCentralDirectory{};
        return false;
    }
    return true;
}

std::size_t CZipReader::find(std::string_view name) const
{
    // A linear scan that returns the first entry of that name, so of two entries with one name
    // only the earlier is found.
    for (std::size_t i = 0; i < entries().size(); ++i) {
        if (entries()[i].name == name) {
            return i;
        }
    }
    return entries().size();
}

bool CZipReader::startReading(std::size_t index)
{
    stopReading();
    Stream& s = *stream_;
    // The reason is set before any check, so every early false below leaves why() with a reason;
    // it is cleared only once the entry is open.
    s.why = "its local header cannot be read or does not match the central directory";
    if (!source_ || index >= entries().size() || !s.inflateReady) {
        return false;
    }
    const ZipDirectoryEntry& entry = entries()[index];
    unsigned char header[kLocalHeaderBytes];
    if (!source_->readAt(entry.localOffset, header, sizeof(header)) || readLittleEndian(header, 4) != kLocalHeader
        || static_cast<int>(readLittleEndian(header + 8, 2)) != entry.method
        || readLittleEndian(header + 26, 2) != entry.name.size()) {
        return false;
    }
    // The local name length was checked against the directory above, but the local extra field
    // length at offset 28 is taken from the local header. For example, a header at 100 with an
    // 8-byte name and a 4-byte extra field puts the data at 100 + 30 + 8 + 4 = 142.
    const std::uint64_t dataAt = entry.localOffset + kLocalHeaderBytes + entry.name.size() + readLittleEndian(header + 28, 2);
    const std::uint64_t roomEnd = directory_.roomEnds[index];
    // The data must end by the room end that the directory computed. With dataAt 142, a room end
    // of 1000 and a compressed size of 900, 858 < 900 refuses the entry. The subtraction is made
    // only after dataAt <= roomEnd, so it cannot wrap.
    if (dataAt > roomEnd || roomEnd - dataAt < entry.compressedSize) {
        return false;
    }
    std::string localName(entry.name.size(), '\0');
    if (!source_->readAt(entry.localOffset + kLocalHeaderBytes, localName.data(), localName.size()) || localName != entry.name) {
        return false;
    }
    s.deflated = entry.method == Z_DEFLATED;
    // Only deflated entries use the inflater; resetting it here reuses the state made once in
    // Stream's constructor.
    if (s.deflated && inflateReset(&s.inflater) != Z_OK) {
        return false;
    }
    // Input left over from a previous entry must not be fed into this one.
    s.inflater.next_in = nullptr;
    s.inflater.avail_in = 0;
    s.dataAt = dataAt;
    s.dataEnd = dataAt + entry.compressedSize;
    s.produced = 0;
    s.declared = entry.size;
    s.ended = false;
    s.open = true;
    s.why.clear();
    return true;
}

long long CZipReader::readNext(char* buffer, std::size_t count)
{
    Stream& s = *stream_;
    if (!s.open) {
        return -1;
    }
    // Clamping also keeps wanted within what the uInt cast of avail_out can hold.
    count = std::min(count, kPieceBytes);
    // One byte past what the entry declares is asked for, so that an entry holding more is caught
    // without ever handing out more than it declares.
    const std::uint64_t wanted = std::min<std::uint64_t>(count, s.declared - s.produced);
    std::size_t made = 0;
    if (!s.deflated) {
        // Stored bytes are copied as they are, bounded by both the declared size and the
        // compressed range; when the range runs out first, made is 0, and read() reports the size
        // mismatch.
        made = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, s.dataEnd - s.dataAt));
        if (made > 0 && !source_->readAt(s.dataAt, buffer, made)) {
            s.why = "its data cannot be read after " + sizeText(s.produced);
            return -1;
        }
        s.dataAt += made;
    } else {
        unsigned char extra = 0;
        // Probing happens once every declared byte is out and the stream has not ended: one byte
        // is asked into a local. Getting it means the entry holds more than it declares; getting
        // none without the stream's end means the stream is cut short.
        const bool probing = wanted == 0 && !s.ended;
        s.inflater.next_out = probing ? &extra : reinterpret_cast<unsigned char*>(buffer);
        s.inflater.avail_out = probing ? 1 : static_cast<uInt>(wanted);
        while (s.inflater.avail_out > 0 && !s.ended) {
            if (s.inflater.avail_in == 0) {
                const std::size_t slice = static_cast<std::size_t>(std::min<std::uint64_t>(kInputBytes, s.dataEnd - s.dataAt));
                if (slice == 0) {
                    break; // the stream needs more than the entry's data holds
                }
                if (!source_->readAt(s.dataAt, s.input.get(), slice)) {
                    s.why = "its data cannot be read after " + sizeText(s.produced);
                    return -1;
                }
                s.dataAt += slice;
                s.inflater.next_in = s.input.get();
                s.inflater.avail_in = static_cast<uInt>(slice);
            }
            const int status = inflate(&s.inflater, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                s.ended = true;
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                s.why = "its compressed data is damaged after " + sizeText(s.produced);
                return -1;
            } else if (status == Z_BUF_ERROR && s.inflater.avail_in > 0) {
                s.why = "its compressed data is damaged after " + sizeText(s.produced);
                return -1;
            }
        }
        // Whatever avail_out did not use is what was written; a probe never counts as output.
        made = probing ? 0 : static_cast<std::size_t>(wanted - s.inflater.avail_out);
        if (probing && s.inflater.avail_out == 0) {
            s.why = "it holds more than the " + sizeText(s.declared) + " it declares";
            return -1;
        }
        // Not ended with nothing produced means the compressed range ran out first. If the stream
        // has ended and nothing is wanted, made stays 0 and readNext returns 0, the normal end.
        if (!s.ended && (probing || made == 0)) {
            s.why = "its compressed data ends after " + sizeText(s.produced)
                + (probing ? ", without the end of its stream" : " of the " + sizeText(s.declared) + " it declares");
            return -1;
        }
    }
    // The budget is charged only for bytes actually handed out, stored or inflated alike, before
    // produced moves on.
    if (budget_ && made > 0 && !budget_->inflate(made)) {
        s.why = budget_->exceededLine();
        return -1;
    }
    s.produced += made;
    return static_cast<long long>(made);
}

void CZipReader::stopReading()
{
    stream_->open = false;
}

const std::string& CZipReader::why() const
{
    return stream_->why;
}

EntryRead CZipReader::read(std::size_t index, const std::function<bool(const char*, std::size_t)>& onPiece)
{
    EntryRead result;
    if (index >= entries().size()) {
        result.why = "no such entry";
        return result;
    }
    const ZipDirectoryEntry& entry = entries()[index];
    if (!startReading(index)) {
        result.why = why();
        return result;
    }
    Stream& s = *stream_;
    if (!s.piece) {
        s.piece.reset(new char[kPieceBytes]);
    }
    // zlib gives the CRC-32 starting value for a null buffer; each piece extends it in order.
    std::uint32_t crc = static_cast<std::uint32_t>(::crc32(0, nullptr, 0));
    long long read = 0;
    while ((read = readNext(s.piece.get(), kPieceBytes)) > 0) {
        crc = static_cast<std::uint32_t>(::crc32(crc, reinterpret_cast<const Bytef*>(s.piece.get()), static_cast<uInt>(read)));
        result.bytes += static_cast<std::uint64_t>(read);
        if (!onPiece(s.piece.get(), static_cast<std::size_t>(read))) {
            result.stopped = true;
            break;
        }
    }
    result.crc32 = crc;
    stopReading();
    // The checks are ordered so the first cause wins: a stop, then a read error, then a short or
    // long count, then the CRC. ok is set only when every check passes.
    if (result.stopped) {
        result.why = "reading it was stopped";
    } else if (read < 0) {
        result.why = why();
    } else if (result.bytes != entry.size) {
        result.why = "it holds " + sizeText(result.bytes) + " where it declares " + sizeText(entry.size);
    } else if (crc != entry.crc32) {
        result.why = "its CRC-32 does not match its content";
    } else {
        result.ok = true;
    }
    return result;
}

EntryRead CZipReader::readWhole(std::size_t index, std::string& bytes, std::uint64_t limit)
{
    bytes.clear();
    // Refused on the declared size before anything is read. Because readNext never hands out more
    // than the entry declares, the callback's own limit check is a second bound.
    if (index < entries().size() && entries()[index].size > limit) {
        EntryRead refused;
        refused.why = "it declares " + sizeText(entries()[index].size) + ", more than the " + sizeText(limit)
            + " read of such an entry";
        return refused;
    }
    if (index < entries().size()) {
        // Reserving the declared size is bounded by limit, since a larger one was refused just
        // above.
        bytes.reserve(static_cast<std::size_t>(entries()[index].size));
    }
    return read(index, [&](const char* data, std::size_t count) {
        bytes.append(data, count);
        return bytes.size() <= limit;
    });
}

} // namespace prt
