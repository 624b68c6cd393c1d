/*
 * Reads a minidump's header, stream directory and the few streams a summary needs into a
 * MinidumpFacts, checking every size, count and offset against the file before use. readMinidump
 * builds a CDumpParser whose parse reads the header and directory, then each wanted stream in file
 * order, then the module names in file order. nameRvas_ carries each module's name place from
 * readModules to readNames, and why_ holds the latest failure reason, which failed() copies into
 * an otherwise empty result. Memory ranges from thread stacks and both memory lists are gathered,
 * then sorted by address at the end, and the free functions below answer questions from the
 * finished facts.
 */
#include "decrypt/minidump_reader.h"

#include <algorithm>
#include <string>

#include "base/little_endian.h"
#include "decrypt/text_encoding.h"

namespace prt {

namespace {

// Stream types and record sizes from the minidump format's documentation.
constexpr std::uint32_t kThreadListStream = 3;
constexpr std::uint32_t kModuleListStream = 4;
constexpr std::uint32_t kMemoryListStream = 5;
constexpr std::uint32_t kExceptionStream = 6;
constexpr std::uint32_t kSystemInfoStream = 7;
constexpr std::uint32_t kMemory64ListStream = 9;
constexpr std::uint32_t kMiscInfoStream = 15;

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kDirectoryEntryBytes = 12;
constexpr std::size_t kExceptionStreamBytes = 168;
constexpr std::size_t kModuleBytes = 108;
constexpr std::size_t kThreadBytes = 48;
constexpr std::size_t kSystemInfoBytes = 32;
constexpr std::size_t kMiscInfoBytes = 12;
constexpr std::uint64_t kMiniDumpWithFullMemory = 0x2;
// Far more than any process loads; a stream or name past these is not read.
constexpr std::uint64_t kLargestListBytes = 16u << 20;
constexpr std::uint32_t kLongestNameBytes = 64 * 1024;
// Far more streams than any dump writer makes; the directory is read in pieces of this many.
constexpr std::uint32_t kMostStreams = 65536;
// With kMostStreams at 65536 the whole directory is at most 786432 bytes. It is read 4096 entries
// (49152 bytes) at a time into one reused buffer.
constexpr std::uint32_t kDirectoryPiece = 4096;

// One directory entry as it lies in the file: the stream type, its byte size, and its offset (rva)
// from the file's start.
struct Location {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::uint32_t rva = 0;
};

// Only streams of these seven types reach the streams list in readHeader, and readHeader allows
// each type at most once.
bool isStreamRead(std::uint32_t type)
{
    return type == kThreadListStream || type == kModuleListStream || type == kMemoryListStream || type == kExceptionStream
        || type == kSystemInfoStream || type == kMemory64ListStream || type == kMiscInfoStream;
}

// The dump is read front to back: each stream it reads once, in the order of their places in the
// file, then the modules' names in the order of theirs, each place once. A dump inside a report is
// inflated as it is read, and every step back starts that again from the entry's start.
class CDumpParser {
public:
    CDumpParser(CByteSource& dump, CReportBudget* budget) : dump_(dump), budget_(budget) {}

    // Order matters here. Streams are sorted by rva so the source is read forward, and names come
    // after every stream because readModules only records where they lie. stable_sort keeps
    // directory order for streams that share an rva. Any failing step returns failed(), so a
    // partly filled facts never escapes.
    [[nodiscard]] MinidumpFacts parse()
    {
        MinidumpFacts facts;
        std::vector<Location> streams;
        if (!readHeader(facts, streams)) {
            return failed();
        }
        std::stable_sort(streams.begin(), streams.end(), [](const Location& a, const Location& b) { return a.rva < b.rva; });
        for (const Location& stream : streams) {
            if (!readStream(stream, facts)) {
                return failed();
            }
        }
        if (!readNames(facts)) {
            return failed();
        }
        // Stack ranges and list ranges arrive in stream order, and this sort gives
        // MinidumpFacts::memory its address order. Overlapping or repeated ranges are kept as they
        // are.
        std::stable_sort(facts.memory.begin(), facts.memory.end(),
            [](const MinidumpMemoryRange& a, const MinidumpMemoryRange& b) { return a.address < b.address; });
        facts.ok = true;
        return facts;
    }

private:
    // Fresh facts carrying only why_, so ok stays false and nothing read before the failure
    // survives.
    MinidumpFacts failed() const
    {
        MinidumpFacts facts;
        facts.why = why_;
        return facts;
    }

    // Replaces any reason before it: a check that fails after a failed read says more.
    [[nodiscard]] bool fail(const std::string& why)
    {
        why_ = why;
        return false;
    }

    // The bytes at [offset, offset + count), which must lie inside the file; count is at most a
    // list's largest size, so it fits a size_t on every platform.
    [[nodiscard]] bool bytesAt(std::uint64_t offset, std::uint64_t count, std::string& bytes, const char* what)
    {
        // Written as count > size - offset so that offset + count cannot wrap in 64 bits. offset
        // is compared first, so the subtraction cannot underflow.
        if (offset > dump_.size() || count > dump_.size() - offset) {
            return fail(std::string(what) + " lies past the end of the file");
        }
        if (count > kLargestListBytes) {
            return fail(std::string(what) + " is larger than any process needs");
        }
        bytes.assign(static_cast<std::size_t>(count), '\0');
        // A short or failed read is reported with what, for example "the header cannot be read".
        return dump_.readAt(offset, bytes.data(), bytes.size()) || fail(std::string(what) + " cannot be read");
    }

    // A raw pointer into bytes. Callers have already sized bytes so that offset plus the field's
    // width lies inside it.
    static const unsigned char* at(const std::string& bytes, std::size_t offset)
    {
        return reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    }

    [[nodiscard]] bool readHeader(MinidumpFacts& facts, std::vector<Location>& streams)
    {
        std::string header;
        // A file shorter than 32 bytes fails in bytesAt first, and that reason is then overwritten
        // with this one, as fail allows.
        if (!bytesAt(0, kHeaderBytes, header, "the header") || header.compare(0, 4, "MDMP") != 0) {
            return fail("it does not begin with a minidump header");
        }
        // Only the low 16 bits of the version word are compared; the high half is not checked.
        if ((readLittleEndian<std::uint32_t>(at(header, 4)) & 0xFFFF) != 0xA793) {
            return fail("its format version is not one the minidump format documents");
        }
        const std::uint32_t count = readLittleEndian<std::uint32_t>(at(header, 8));
        const std::uint32_t directoryRva = readLittleEndian<std::uint32_t>(at(header, 12));
        // The 64-bit flags at offset 24 are kept for minidumpKind.
        facts.flags = readLittleEndian<std::uint64_t>(at(header, 24));
        // Checked in 64 bits before anything is sized by it: count * 12 passes 4 GiB.
        const std::uint64_t directoryBytes = std::uint64_t{count} * kDirectoryEntryBytes;
        // The place is checked before the count limit. A directory running past the end is
        // therefore reported as such, even when its count is also too large.
        if (directoryRva > dump_.size() || directoryBytes > dump_.size() - directoryRva) {
            return fail("its stream directory lies past the end of the file");
        }
        if (count > kMostStreams) {
            return fail("its stream directory lists " + std::to_string(count) + " streams, more than the "
                + std::to_string(kMostStreams) + " any dump writer makes");
        }
        std::string directory;
        for (std::uint32_t first = 0; first < count; first += kDirectoryPiece) {
            // For example, count 5000 gives pieces of 4096 and 904 entries. first + k recovers
            // each entry's overall index i for the messages.
            const std::uint32_t pieceCount = std::min(kDirectoryPiece, count - first);
            if (!bytesAt(directoryRva + std::uint64_t{first} * kDirectoryEntryBytes,
                    std::uint64_t{pieceCount} * kDirectoryEntryBytes, directory, "its stream directory")) {
                return false;
            }
            for (std::uint32_t k = 0; k < pieceCount; ++k) {
                const unsigned char* entry = at(directory, std::size_t{k} * kDirectoryEntryBytes);
                const std::uint32_t i = first + k;
                Location stream{readLittleEndian<std::uint32_t>(entry), readLittleEndian<std::uint32_t>(entry + 4),
                    readLittleEndian<std::uint32_t>(entry + 8)};
                // Entries of type 0 are exempt. Every other entry, including types that are never
                // read, must lie inside the file or the whole parse fails.
                if (stream.type != 0 && (stream.rva > dump_.size() || stream.size > dump_.size() - stream.rva)) {
                    return fail("stream " + std::to_string(i) + " (type " + std::to_string(stream.type)
                        + ") lies past the end of the file");
                }
                if (!isStreamRead(stream.type)) {
                    continue; // not needed for the summary; its place was checked here
                }
                // A linear scan is enough: streams holds at most seven entries, one per type that
                // isStreamRead accepts.
                for (const Location& kept : streams) {
                    if (kept.type == stream.type) {
                        return fail("its stream directory lists stream type " + std::to_string(stream.type)
                            + " more than once, which the format does not allow");
                    }
                }
                streams.push_back(stream);
            }
        }
        return true;
    }

    // A stream of a type the summary reads must hold at least its fixed part.
    [[nodiscard]] bool streamBytes(const Location& stream, std::size_t least, std::string& bytes, const char* what)
    {
        // least is the fixed part of that stream type, such as 4 for a list's count or 168 for the
        // exception stream. The size limit is tested before bytesAt, so an oversized stream is
        // named as too large rather than as unreadable.
        if (stream.size < least) {
            return fail(std::string("its ") + what + " is " + std::to_string(stream.size) + " bytes long, shorter than "
                + std::to_string(least));
        }
        if (stream.size > kLargestListBytes) {
            return fail(std::string("its ") + what + " is larger than any process needs");
        }
        return bytesAt(stream.rva, stream.size, bytes, what);
    }

    [[nodiscard]] bool readStream(const Location& stream, MinidumpFacts& facts)
    {
        std::string bytes;
        switch (stream.type) {
        case kExceptionStream:
            if (!streamBytes(stream, kExceptionStreamBytes, bytes, "exception stream")) {
                return false;
            }
            // Fields come from fixed offsets in the 168-byte record: the thread id at 0, code at
            // 8, flags at 12, address at 24, and the context's size and rva at 160 and 164.
            facts.exception = MinidumpException{readLittleEndian<std::uint32_t>(at(bytes, 0)),
                readLittleEndian<std::uint32_t>(at(bytes, 8)), readLittleEndian<std::uint32_t>(at(bytes, 12)),
                readLittleEndian<std::uint64_t>(at(bytes, 24)),
                MinidumpLocation{readLittleEndian<std::uint32_t>(at(bytes, 160)), readLittleEndian<std::uint32_t>(at(bytes, 164))}};
            return true;
        case kModuleListStream:
            // Each list needs at least its 4-byte count here. The list reader then checks that
            // count against the remaining bytes.
            return streamBytes(stream, 4, bytes, "module list") && readModules(bytes, facts);
        case kThreadListStream:
            return streamBytes(stream, 4, bytes, "thread list") && readThreads(bytes, facts);
        case kMemoryListStream:
            return streamBytes(stream, 4, bytes, "memory list") && readMemoryList(bytes, facts);
        case kSystemInfoStream:
            if (!streamBytes(stream, kSystemInfoBytes, bytes, "system information stream")) {
                return false;
            }
            // Filled in order: architecture (16 bits at 0), processors (the single byte at 6), and
            // major, minor and build at 8, 12 and 16.
            facts.system = MinidumpSystem{readLittleEndian<std::uint16_t>(at(bytes, 0)), *at(bytes, 6),
                readLittleEndian<std::uint32_t>(at(bytes, 8)), readLittleEndian<std::uint32_t>(at(bytes, 12)),
                readLittleEndian<std::uint32_t>(at(bytes, 16))};
            return true;
        case kMiscInfoStream:
            if (!streamBytes(stream, kMiscInfoBytes, bytes, "process information stream")) {
                return false;
            }
            // Bit 0 of the flags word at offset 4 gates the id at offset 8. Without that bit,
            // processId stays empty.
            if (readLittleEndian<std::uint32_t>(at(bytes, 4)) & 1) {
                facts.processId = readLittleEndian<std::uint32_t>(at(bytes, 8));
            }
            return true;
        case kMemory64ListStream:
            if (stream.size < 16) {
                return fail("its memory list is " + std::to_string(stream.size) + " bytes long, shorter than 16");
            }
            // memory64 is set before the list is read. If any later step fails, failed() discards
            // it along with the rest of facts.
            facts.memory64 = true;
            return streamBytes(stream, 16, bytes, "memory list") && readMemory64List(bytes, facts);
        default:
            return true; // not needed for the summary; its place was checked with the directory
        }
    }

    [[nodiscard]] bool readModules(const std::string& list, MinidumpFacts& facts)
    {
        const std::uint32_t count = readLittleEndian<std::uint32_t>(at(list, 0));
        // list.size() is at least 4 here, so the subtraction cannot underflow. For example, 3
        // modules need 4 + 324 bytes.
        if (std::uint64_t{count} * kModuleBytes > list.size() - 4) {
            return fail("its module list counts " + std::to_string(count) + " modules but holds fewer");
        }
        // The budget is charged for each module record plus its name offset in nameRvas_ before
        // either vector grows.
        if (!hold(std::uint64_t{count} * (sizeof(MinidumpModule) + sizeof(std::uint32_t)), "a dump's modules")) {
            return false;
        }
        facts.modules.reserve(count);
        nameRvas_.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned char* module = at(list, 4 + std::size_t{i} * kModuleBytes);
            MinidumpModule found;
            found.base = readLittleEndian<std::uint64_t>(module);
            found.size = readLittleEndian<std::uint32_t>(module + 8);
            // Only the name's rva is kept now; readNames reads the text once every stream is done.
            nameRvas_.push_back(readLittleEndian<std::uint32_t>(module + 20));
            facts.modules.push_back(std::move(found));
        }
        return true;
    }

    [[nodiscard]] bool readThreads(const std::string& list, MinidumpFacts& facts)
    {
        // threads is stored before the check, but a failed check goes through failed(), which
        // drops it.
        facts.threads = readLittleEndian<std::uint32_t>(at(list, 0));
        if (std::uint64_t{facts.threads} * kThreadBytes > list.size() - 4) {
            return fail("its thread list counts " + std::to_string(facts.threads) + " threads but holds fewer");
        }
        if (!hold(std::uint64_t{facts.threads} * (sizeof(MinidumpThread) + sizeof(MinidumpMemoryRange)), "a dump's threads")) {
            return false;
        }
        for (std::uint32_t i = 0; i < facts.threads; ++i) {
            const unsigned char* thread = at(list, 4 + std::size_t{i} * kThreadBytes);
            MinidumpThread found;
            found.id = readLittleEndian<std::uint32_t>(thread);
            found.stackStart = readLittleEndian<std::uint64_t>(thread + 24);
            found.context = {readLittleEndian<std::uint32_t>(thread + 40), readLittleEndian<std::uint32_t>(thread + 44)};
            // The stack's range comes from the record's size at 32 and rva at 36. A range outside
            // the file is simply left out, and the parse does not fail.
            keepMemory(found.stackStart, readLittleEndian<std::uint32_t>(thread + 32),
                readLittleEndian<std::uint32_t>(thread + 36), facts);
            facts.threadList.push_back(found);
        }
        return true;
    }

    // Ranges of 16 bytes each: address, size and where in the file.
    [[nodiscard]] bool readMemoryList(const std::string& list, MinidumpFacts& facts)
    {
        const std::uint32_t count = readLittleEndian<std::uint32_t>(at(list, 0));
        // Each range takes 16 bytes, so two ranges need a list of at least 36 bytes.
        if (std::uint64_t{count} * 16 > list.size() - 4) {
            return fail("its memory list counts " + std::to_string(count) + " ranges but holds fewer");
        }
        if (!hold(std::uint64_t{count} * sizeof(MinidumpMemoryRange), "a dump's memory ranges")) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned char* range = at(list, 4 + std::size_t{i} * 16);
            keepMemory(readLittleEndian<std::uint64_t>(range), readLittleEndian<std::uint32_t>(range + 8),
                readLittleEndian<std::uint32_t>(range + 12), facts);
        }
        return true;
    }

    // The ranges of a full dump lie one after another from one place in the file.
    [[nodiscard]] bool readMemory64List(const std::string& list, MinidumpFacts& facts)
    {
        const std::uint64_t count = readLittleEndian<std::uint64_t>(at(list, 0));
        std::uint64_t offset = readLittleEndian<std::uint64_t>(at(list, 8));
        // count is 64-bit, so it is compared by dividing rather than multiplying, which cannot
        // wrap. A 48-byte list allows (48 - 16) / 16 = 2 ranges.
        if (count > (list.size() - 16) / 16) {
            return fail("its memory list counts " + std::to_string(count) + " ranges but holds fewer");
        }
        if (!hold(count * sizeof(MinidumpMemoryRange), "a dump's memory ranges")) {
            return false;
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            const unsigned char* range = at(list, 16 + static_cast<std::size_t>(i) * 16);
            const std::uint64_t size = readLittleEndian<std::uint64_t>(range + 8);
            // Ranges here have no offset of their own: each starts where the previous one ended,
            // beginning at the base read from offset 8. With base 1000 and sizes 64 and 32, they
            // lie at 1000 and 1064.
            if (!keepMemory(readLittleEndian<std::uint64_t>(range), size, offset, facts)) {
                break; // the rest lies further on still
            }
            // This cannot wrap, because keepMemory has just checked that size fits below the
            // file's size after offset.
            offset += size;
        }
        return true;
    }

    // A range is kept only when its bytes lie inside the file (past its header) and its addresses do
    // not wrap.
    bool keepMemory(std::uint64_t address, std::uint64_t size, std::uint64_t offset, MinidumpFacts& facts)
    {
        // offset 0 would point at the header. address + size < address catches a range whose end
        // wraps past 2^64. A zero-size range passes the checks but is not stored.
        if (offset == 0 || offset > dump_.size() || size > dump_.size() - offset || address + size < address) {
            return false;
        }
        if (size > 0) {
            facts.memory.push_back({address, size, offset});
        }
        return true;
    }

    // The modules' names in the order of their places in the file, each place read once.
    [[nodiscard]] bool readNames(MinidumpFacts& facts)
    {
        // order holds module indexes sorted by the rva of each module's name. Names are thus read
        // in file order, yet each lands in its own module.
        std::vector<std::uint32_t> order(nameRvas_.size());
        for (std::uint32_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return nameRvas_[a] < nameRvas_[b]; });
        for (std::size_t k = 0; k < order.size(); ++k) {
            std::string& name = facts.modules[order[k]].name;
            // Modules sharing a name rva sit next to each other after the sort. Each later one
            // copies the previous name instead of reading it again, and every copy is still
            // charged to the budget.
            if (k > 0 && nameRvas_[order[k]] == nameRvas_[order[k - 1]]) {
                name = facts.modules[order[k - 1]].name;
            } else if (!readName(nameRvas_[order[k]], name)) {
                return false;
            }
            if (!hold(name.size(), "a dump's module names")) {
                return false;
            }
        }
        return true;
    }

    // A name stored as its length in bytes and UTF-16 text.
    [[nodiscard]] bool readName(std::uint32_t rva, std::string& name)
    {
        std::string length;
        if (!bytesAt(rva, 4, length, "a module's name")) {
            return false;
        }
        const std::uint32_t bytes = readLittleEndian<std::uint32_t>(at(length, 0));
        // The length must be even because the text is UTF-16 code units, and at most 64 KiB. A
        // length of 0 gives an empty name.
        if (bytes > kLongestNameBytes || bytes % 2 != 0) {
            return fail("a module's name has a length of " + std::to_string(bytes) + " bytes");
        }
        std::string text;
        if (!bytesAt(std::uint64_t{rva} + 4, bytes, text, "a module's name")) {
            return false;
        }
        // The bytes are prefixed with the little-endian UTF-16 byte order mark before entryText
        // converts them.
        name = entryText("\xFF\xFE" + text);
        return true;
    }

    [[nodiscard]] bool hold(std::uint64_t bytes, const char* what)
    {
        // Without a budget everything is allowed. A refusal fails with the budget's own line as
        // the reason.
        return !budget_ || budget_->hold(bytes, what) || fail(budget_->exceededLine());
    }

    CByteSource& dump_;
    CReportBudget* budget_;
    std::vector<std::uint32_t> nameRvas_; // of each module, in the list's order
    // The latest failure reason, set by fail; parse reports it only through failed().
    std::string why_;
};

} // namespace

MinidumpFacts readMinidump(CByteSource& dump, CReportBudget* budget)
{
    // Each call gets a fresh parser, because nameRvas_ and why_ carry state through one parse.
    return CDumpParser(dump, budget).parse();
}

const MinidumpModule* moduleAt(const MinidumpFacts& facts, std::uint64_t address)
{
    for (const MinidumpModule& module : facts.modules) {
        // Written as address - base < size so that base + size cannot overflow. When images
        // overlap, the first match in list order wins.
        if (address >= module.base && address - module.base < module.size) {
            return &module;
        }
    }
    return nullptr;
}

std::string minidumpKind(const MinidumpFacts& facts)
{
    // Either the writer's full-memory flag or a 64-bit memory list makes it "full memory".
    return (facts.flags & kMiniDumpWithFullMemory) || facts.memory64 ? "full memory" : "minidump";
}

std::string moduleFileName(const std::string& path)
{
    // Both separators count, so "C:\x\a.dll" and "/x/a.so" each yield their last name. A path with
    // no separator is returned whole.
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace prt
