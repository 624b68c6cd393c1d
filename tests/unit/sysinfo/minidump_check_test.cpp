/*
 * Checks which byte strings and files isCompleteMinidumpBytes and isCompleteMinidumpFile accept,
 * and when endedBeforeDumpFinished calls a dump spoiled. Dumps are built field by field with
 * putLittleEndian. Each bad case changes one field of a whole dump, so that field alone decides
 * the result.
 */
#include "sysinfo/minidump_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/minidump_bytes.h"
#include "support/minidump_facts.h"
#include "support/scoped_temp_folder.h"
#include "support/test_files.h"

namespace prt {

namespace {

// withMemory also asks for at least one memory range: the same zero-range dump passes without it
// and fails with it.
bool complete(const std::string& bytes, bool withMemory)
{
    return isCompleteMinidumpBytes(bytes, withMemory);
}

// A dump of two streams: a thread list of one thread whose stack and context follow it, and a
// 32-bit memory list of one range.
std::string dumpWithThreadAndMemoryList()
{
    std::string bytes;
    // Header: signature, version, a stream count of 2 and the directory offset 32, with 16 zero
    // bytes padding it out to the directory.
    putLittleEndian(bytes, 0, 0x504D444D, 4);
    putLittleEndian(bytes, 4, 0x0001A793, 4);
    putLittleEndian(bytes, 8, 2, 4);
    putLittleEndian(bytes, 12, 32, 4);
    putLittleEndian(bytes, 16, 0, 16);
    // Directory at 32: the thread list (3) at 56, 52 bytes; the memory list (5) at 108, 20 bytes.
    putLittleEndian(bytes, 32, 3, 4);
    // Entries are 12 bytes of type, size and offset; 52 is the thread list's 4-byte count plus one
    // 48-byte thread.
    putLittleEndian(bytes, 36, 52, 4);
    putLittleEndian(bytes, 40, 56, 4);
    putLittleEndian(bytes, 44, 5, 4);
    putLittleEndian(bytes, 48, 20, 4);
    putLittleEndian(bytes, 52, 108, 4);
    // One thread: stack of 16 bytes at 128, context of 8 bytes at 144.
    putLittleEndian(bytes, 56, 1, 4);
    // In the thread at 60: stack start at +24, stack size and offset at +32 and +36, context size
    // and offset at +40 and +44.
    putLittleEndian(bytes, 60 + 24, 0x7000, 8);
    putLittleEndian(bytes, 60 + 32, 16, 4);
    putLittleEndian(bytes, 60 + 36, 128, 4);
    putLittleEndian(bytes, 60 + 40, 8, 4);
    putLittleEndian(bytes, 60 + 44, 144, 4);
    // One range of 16 bytes at 128, the stack's.
    putLittleEndian(bytes, 108, 1, 4);
    // The 20-byte list is a 4-byte count and one range made of an 8-byte start, a 4-byte size and
    // a 4-byte offset.
    putLittleEndian(bytes, 112, 0x7000, 8);
    putLittleEndian(bytes, 120, 16, 4);
    putLittleEndian(bytes, 124, 128, 4);
    // Filling from 128 to 152 gives the stack its bytes 128 to 143 and the context 144 to 151, so
    // the context ends exactly at the last byte.
    bytes.resize(152, 's');
    return bytes;
}

TEST(MinidumpCheck, WholeDumpsPassAndEveryCutOrFalseSizeFails)
{
    const std::string small = smallMinidump(std::string(300, 'm'));
    const std::string listed = dumpWithThreadAndMemoryList();
    EXPECT_TRUE(complete(small, true));
    EXPECT_TRUE(complete(listed, true));
    // A dump cut anywhere, as a run that is killed or a full disk leaves it, is not whole.
    for (const std::string* dump : {&small, &listed}) {
        // Every shorter prefix, the empty one included, must fail even without the memory
        // requirement.
        for (std::size_t length = 0; length < dump->size(); ++length) {
            EXPECT_FALSE(complete(dump->substr(0, length), false)) << "cut at " << length;
        }
    }

    struct Case {
        const char* name;
        std::string bytes;
        bool withMemory;
        bool whole;
    };
    const auto changed = [](std::string bytes, std::size_t at, std::uint64_t value, int count) {
        putLittleEndian(bytes, at, value, count);
        return bytes;
    };
    // Worked bounds on the 152-byte dump: a stack offset of 150 needs bytes up to 166, a context
    // size of 9 ends at 153, and a range at 140 ends at 156. Two threads need 4 + 2 × 48 = 100
    // bytes where the stream holds 52.
    const std::vector<Case> cases = {
        {"no dump at all", std::string(400, 'x'), false, false},
        {"another format version", changed(small, 4, 0xA794, 4), false, false},
        {"no streams", changed(small, 8, 0, 4), false, false},
        {"more streams than any writer makes", changed(small, 8, 100000, 4), false, false},
        {"directory past the end", changed(small, 12, small.size(), 4), false, false},
        {"stream past the end", changed(small, kSmallDumpDirectory + 8, small.size() - 8, 4), false, false},
        {"memory list claims a second range", changed(small, kSmallDumpMemoryList, 2, 8), false, false},
        {"range one byte longer than the file", changed(small, kSmallDumpMemoryList + 24, 301, 8), false, false},
        {"range base past the end", changed(small, kSmallDumpMemoryList + 8, small.size(), 8), false, false},
        {"range of 2^64 - 1 bytes", changed(small, kSmallDumpMemoryList + 24, ~0ull, 8), false, false},
        {"no ranges: whole, but no full dump", changed(small, kSmallDumpMemoryList, 0, 8), false, true},
        {"no ranges where memory is wanted", changed(small, kSmallDumpMemoryList, 0, 8), true, false},
        {"thread stack past the end", changed(listed, 60 + 36, 150, 4), false, false},
        {"thread context past the end", changed(listed, 60 + 40, 9, 4), false, false},
        {"32-bit range past the end", changed(listed, 124, 140, 4), false, false},
        {"thread list claims two threads", changed(listed, 56, 2, 4), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(complete(c.bytes, c.withMemory), c.whole) << c.name;
    }
}

TEST(MinidumpCheck, FilesAreReadWhereTheyLie)
{
    ScopedTempFolder folder;
    const std::wstring path = folder.path() + L"some.dmp";
    // A 5 MiB dump cut to its first 4 MiB fails when read from disk, just as a cut dump fails in
    // memory.
    const std::string dump = smallMinidump(std::string(5 * 1024 * 1024, 'm'));
    ASSERT_TRUE(writeFileBytes(path, dump));
    EXPECT_TRUE(isCompleteMinidumpFile(path, true));
    ASSERT_TRUE(writeFileBytes(path, dump.substr(0, 4 * 1024 * 1024)));
    EXPECT_FALSE(isCompleteMinidumpFile(path, false));
    EXPECT_FALSE(isCompleteMinidumpFile(folder.path() + L"missing.dmp", false));
}

// A dump is thrown away only when its process ended before the dump writer returned; a process
// that ends afterwards (a crashed client soon does) leaves a whole dump, which is kept.
TEST(MinidumpCheck, OnlyAProcessThatEndedBeforeTheDumpWasFinishedSpoilsIt)
{
    // Splits a count of 100-nanosecond ticks into FILETIME's two 32-bit halves.
    const auto at = [](std::uint64_t ticks) {
        FILETIME time = {};
        time.dwLowDateTime = static_cast<DWORD>(ticks);
        time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        return time;
    };
    const FILETIME finished = at(0x01DA000000000000ull);
    struct Case {
        const char* name;
        bool stillRunning;
        std::optional<FILETIME> exitTime;
        bool endedBefore;
    };
    // Only an exit strictly before the finish spoils a dump: equal times and an unknown exit time
    // keep it. 864000000000 ticks are one day.
    const std::vector<Case> cases = {
        {"still running", true, std::nullopt, false},
        {"ended after the dump", false, at(0x01DA000000000001ull), false},
        {"ended the moment the dump was finished", false, finished, false},
        {"ended while it was dumped", false, at(0x01D9FFFFFFFFFFFFull), true},
        {"ended a day before", false, at(0x01DA000000000000ull - 864000000000ull), true},
        {"ended, its exit time unknown", false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(endedBeforeDumpFinished(c.stillRunning, c.exitTime, finished), c.endedBefore) << c.name;
    }
}

} // namespace

} // namespace prt
