/*
 * Tests the in-memory file behind the zip writer's file-function table, and the data stream that
 * backs it. The fixture fills a test buffer with 0xAA, so bytes the code touches can be told from
 * bytes it leaves. It opens the file through the table's opaque slot, as the zip writer does. The
 * seek, read, growth and stream tests then pin the rules: positions stay within capacity, gaps
 * read as zeros, capacity grows in 16 MiB steps within 32 bits, and a capped stream commits more
 * room inside one reservation without moving.
 */
#include "archive/memory_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "archive/data_stream.h"
#include "support/build_facts.h"

namespace prt {

namespace {

constexpr std::uint32_t MiB = 1024 * 1024;

// A memory file over a buffer of the test's, opened as the zip writer opens it: through the
// file functions' opaque slot.
class MemoryFileOver : public ::testing::Test {
protected:
    MemoryFile* open(std::uint32_t capacity, int mode = ZLIB_FILEFUNC_MODE_CREATE | ZLIB_FILEFUNC_MODE_WRITE)
    {
        buffer_.assign(capacity, 0xAA);
        // Reset so every open starts from a default file. The table's opaque slot points at file_,
        // so the open returns the fixture's own member.
        file_ = MemoryFile{};
        file_.base = buffer_.data();
        file_.capacity = capacity;
        zlib_filefunc_def table = {};
        fillMemoryFileFuncs(&table, file_);
        return static_cast<MemoryFile*>(table.zopen_file(table.opaque, "any name", mode));
    }
    std::vector<unsigned char> buffer_;
    MemoryFile file_;
};

TEST_F(MemoryFileOver, OpenTakesTheFileFromTheOpaqueSlotAndStartsEmptyWhenCreating)
{
    MemoryFile* file = open(64);
    ASSERT_EQ(file, &file_);
    EXPECT_EQ(file->base, buffer_.data());
    EXPECT_EQ(file->capacity, 64u);
    EXPECT_EQ(file->size, 0u);
    EXPECT_EQ(file->position, 0u);

    // Opening an existing file for reading takes the whole capacity as its size: 64 here, where
    // creating gave 0.
    file = open(64, ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, 64u);

    // No file, or a file over no buffer, does not open.
    EXPECT_EQ(memOpen(nullptr, "any name", ZLIB_FILEFUNC_MODE_CREATE), nullptr);
    MemoryFile empty;
    EXPECT_EQ(memOpen(&empty, "any name", ZLIB_FILEFUNC_MODE_CREATE), nullptr);
}

// One seek: position and size before, the offset and origin passed, the return expected, and
// position and size after.
struct SeekCase {
    const char* what;
    std::uint32_t position, size;
    long offset;
    int origin;
    long result;
    std::uint32_t newPosition, newSize;
};

TEST_F(MemoryFileOver, SeekMovesWithinCapacityAndFillsGapsWithZeros)
{
    // The capacity is 64, so offset 65 is the first that fails: it returns 1 and leaves position
    // 10. Origin 7 returns -1. Size stays 20 in every case, even when the seek passes it.
    const std::vector<SeekCase> cases = {
        {"set", 10, 20, 5, ZLIB_FILEFUNC_SEEK_SET, 0, 5, 20},
        {"current backwards", 10, 20, -4, ZLIB_FILEFUNC_SEEK_CUR, 0, 6, 20},
        {"current forwards", 10, 20, 4, ZLIB_FILEFUNC_SEEK_CUR, 0, 14, 20},
        {"end", 10, 20, 0, ZLIB_FILEFUNC_SEEK_END, 0, 20, 20},
        {"end backwards", 10, 20, -20, ZLIB_FILEFUNC_SEEK_END, 0, 0, 20},
        {"beyond the data", 10, 20, 40, ZLIB_FILEFUNC_SEEK_SET, 0, 40, 20},
        {"to the capacity", 10, 20, 64, ZLIB_FILEFUNC_SEEK_SET, 0, 64, 20},
        {"beyond the capacity", 10, 20, 65, ZLIB_FILEFUNC_SEEK_SET, 1, 10, 20},
        {"bad origin", 10, 20, 0, 7, -1, 10, 20},
    };
    for (const auto& c : cases) {
        MemoryFile* file = open(64);
        file->position = c.position;
        file->size = c.size;
        // The offset goes through uLong as the zip writer passes it. -4 and -20 become large
        // unsigned values, yet the expected positions are 6 and 0, so memSeek must take them back
        // as signed.
        EXPECT_EQ(memSeek(nullptr, file, static_cast<uLong>(c.offset), c.origin), c.result) << c.what;
        EXPECT_EQ(file->position, c.newPosition) << c.what;
        EXPECT_EQ(file->size, c.newSize) << c.what;
        EXPECT_EQ(memTell(nullptr, file), static_cast<long>(c.newPosition)) << c.what;
        // The gap between the data and a position beyond it reads as zeros; nothing else changed.
        for (std::uint32_t i = c.size; i < 64; ++i) {
            // For example, moving from size 20 to position 40 expects bytes 20 to 39 zeroed and 40
            // to 63 still 0xAA. A failed seek zeroes nothing.
            const unsigned char expected = (c.result == 0 && i < c.newPosition) ? 0 : 0xAA;
            ASSERT_EQ(buffer_[i], expected) << c.what << " at " << i;
        }
    }
}

TEST_F(MemoryFileOver, ReadsAreBoundedByTheCapacityNotTheData)
{
    MemoryFile* file = open(64);
    std::memset(buffer_.data(), 'x', 64);
    file->size = 10;
    file->position = 60;
    char out[32] = {};
    // The size is 10 but the position is 60, so the read returns the 4 bytes up to the capacity of
    // 64. Bytes past the size are readable.
    EXPECT_EQ(memRead(nullptr, file, out, sizeof(out)), 4u);
    EXPECT_EQ(std::string(out, 4), "xxxx");
    EXPECT_EQ(file->position, 64u);
    // At the capacity a read returns 0 and close and error still report 0.
    EXPECT_EQ(memRead(nullptr, file, out, sizeof(out)), 0u);
    EXPECT_EQ(memClose(nullptr, file), 0);
    EXPECT_EQ(memTestError(nullptr, file), 0);
}

TEST(MemoryFileGrowth, CommitsInStepsOf16MiB)
{
    struct {
        std::uint64_t end;
        std::uint32_t capacity;
    } cases[] = {
        {1, 16 * MiB},
        {16 * MiB, 16 * MiB},
        {16 * MiB + 1, 32 * MiB},
        {1000 * MiB + 5, 1008 * MiB},
        {0xFFFF0000ull, 0xFFFF0000u}, // the last step is cut at what 32 bits hold
        {0xFFFF0001ull, 0},
        {5000 * static_cast<std::uint64_t>(MiB), 0},
    };
    // grownCapacity rounds an end offset up to the next 16 MiB step: 1000 MiB + 5 gives 1008 MiB,
    // and an end exactly on a step stays there. Ends past 0xFFFF0000 give 0.
    for (const auto& c : cases) {
        EXPECT_EQ(grownCapacity(c.end), c.capacity) << c.end;
    }
}

// Every test that caps a data stream takes the cap off again; each reserves a stream of its own.
class CappedDataStream : public ::testing::Test {
protected:
    // limitReservation is static, so a cap holds for every CDataStream in the process until
    // TearDown sets it to 0.
    void cap(std::uint32_t bytes) { CDataStream::limitReservation(bytes); }
    void TearDown() override { CDataStream::limitReservation(0); }
    CDataStream data_;
};

TEST_F(CappedDataStream, WriteThatCannotFitWritesNothing)
{
    cap(64 * MiB);
    CDataStream& data = data_;
    ASSERT_TRUE(data.reserve(16 * MiB));
    MemoryFile memory;
    memory.stream = &data;
    auto* file = static_cast<MemoryFile*>(memOpen(&memory, "any name", ZLIB_FILEFUNC_MODE_CREATE));
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> big(80 * MiB, 'b');
    // 80 MiB is more than the 64 MiB cap, so the whole write is refused: it returns 0, and
    // position, size and capacity are all unchanged.
    EXPECT_EQ(memWrite(nullptr, file, big.data(), static_cast<uLong>(big.size())), 0u);
    EXPECT_EQ(file->position, 0u);
    EXPECT_EQ(file->size, 0u);
    EXPECT_EQ(data.capacity(), 16 * MiB);
    // What fits still goes in, growing the stream in place.
    EXPECT_EQ(memWrite(nullptr, file, big.data(), 40 * MiB), 40 * MiB);
    EXPECT_EQ(file->base, data.buffer());
    EXPECT_EQ(file->capacity, 48 * MiB);
    EXPECT_EQ(data.length(), 40 * MiB);
}

TEST_F(CappedDataStream, GrowsInPlaceThroughSeveralStepsUpToItsReservation)
{
    cap(200 * MiB);
    CDataStream& data = data_;
    ASSERT_TRUE(data.reserve(16 * MiB));
    unsigned char* const buffer = data.buffer();
    // The reservation is the whole 200 MiB cap, while only 16 MiB is committed.
    EXPECT_EQ(data.reservedCapacity(), 200 * MiB);
    std::uint32_t filled = 0;
    for (std::uint32_t size : {16 * MiB, 40 * MiB, 64 * MiB + 4, 130 * MiB, 200 * MiB}) {
        ASSERT_TRUE(data.reserve(size)) << size;
        EXPECT_EQ(data.buffer(), buffer) << size;
        EXPECT_EQ(data.capacity(), size) << size;
        // Everything written before each step is still there; the new room can be written.
        for (std::uint32_t at = 0; at < filled; at += 4096) {
            ASSERT_EQ(buffer[at], static_cast<unsigned char>(at / 4096)) << at;
        }
        for (; filled < size; filled += 4096) {
            buffer[filled] = static_cast<unsigned char>(filled / 4096);
        }
    }
    // A request past the reservation fails and commits nothing more.
    EXPECT_FALSE(data.reserve(200 * MiB + 4));
    EXPECT_EQ(data.capacity(), 200 * MiB);

}

TEST_F(CappedDataStream, GivingBackTheUnusedAddressSpaceKeepsTheData)
{
    cap(512 * MiB);
    CDataStream& data = data_;
    ASSERT_TRUE(data.reserve(70 * MiB));
    std::memset(data.buffer(), 'k', 70 * MiB);
    data.releaseUnusedAddressSpace();
    // Kept: whole slices of the reservation up to the committed end.
    EXPECT_EQ(data.reservedCapacity(), 128 * MiB);
    EXPECT_EQ(data.capacity(), 70 * MiB);
    EXPECT_EQ(data.buffer()[0], 'k');
    EXPECT_EQ(data.buffer()[70 * MiB - 1], 'k');
    EXPECT_TRUE(data.reserve(128 * MiB));
    EXPECT_FALSE(data.reserve(128 * MiB + 4));
}

TEST(DataStream, UncappedItTakesTheRoomOfItsBuildAndLeavesTheProcessRoomOfItsOwn)
{
    // As in the tool: no cap, the stream that reserves first takes the largest free range.
    CDataStream data;
    ASSERT_TRUE(data.reserve(16 * MiB));
    // Without a cap, the first reserve takes a reservation between two limits that are set for the
    // build.
    EXPECT_GE(data.reservedCapacity(), kArchiveRoomAtLeast);
    EXPECT_LE(data.reservedCapacity(), kArchiveRoomAtMost);
    if (kThirtyTwoBitBuild) {
        EXPECT_TRUE(runsAsWow64Process());
    }
    // What the rest of a run needs beside the archive: its read buffers and the compression's.
    std::vector<unsigned char> beside;
    // 256 MiB must still be allocatable while the reservation is held.
    EXPECT_NO_THROW(beside.resize(256 * MiB, 1));
    data.release();
}

TEST(DataStream, ReserveRoundsUpKeepsTheDataAndNeverShrinks)
{
    CDataStream stream;
    EXPECT_EQ(stream.buffer(), nullptr);
    ASSERT_TRUE(stream.reserve(10));
    // Capacity is kept in multiples of 4: 10 becomes 12, and 1001 becomes 1004.
    EXPECT_EQ(stream.capacity(), 12u);
    std::memcpy(stream.buffer(), "abcdefghij", 10);
    stream.setLength(10);

    ASSERT_TRUE(stream.reserve(1001));
    EXPECT_EQ(stream.capacity(), 1004u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.buffer()), 10), "abcdefghij");
    EXPECT_EQ(stream.length(), 10u);

    unsigned char* before = stream.buffer();
    // A request below the capacity changes nothing: the buffer is the same and the capacity stays
    // 1004.
    ASSERT_TRUE(stream.reserve(16));
    EXPECT_EQ(stream.buffer(), before);
    EXPECT_EQ(stream.capacity(), 1004u);

    stream.release();
    EXPECT_EQ(stream.buffer(), nullptr);
    EXPECT_EQ(stream.length(), 0u);
    EXPECT_EQ(stream.capacity(), 0u);
}

} // namespace

} // namespace prt
