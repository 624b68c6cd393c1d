/*
 * Checks the GDI handle census. readGdiHandleTable reaches a WOW64 process's handle table through
 * its environment block and lists, as CSV, the entries owned by one process id. collectGdiHandles
 * writes that list to a file. FakeProcess implements CGdiProcessSource over a map of address
 * ranges. Its basic information gives the environment block address, the block holds a 32-bit
 * table pointer at an offset that depends on architecture, and makeTable lays out entries of
 * kGdiEntrySize bytes. A failure at any step gives an empty census, and the file is written only
 * when a census is produced.
 */
#include "sysinfo/gdi_census.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/build_facts.h"
#include "support/scoped_temp_folder.h"
#include "support/test_files.h"
#include "sysinfo/gdi_handle_table.h"

namespace prt {

namespace {

// One table slot to fill. The printed handle is upperHandle and then index, four hex digits each:
// index 16383 with upper 0xABCD gives ABCD3FFF.
struct Entry {
    std::uint32_t index;
    std::uint16_t owner;
    std::uint16_t upperHandle;
    std::uint16_t type;
    std::uint64_t kernelAddress;
};

void putLittleEndian(std::string& bytes, std::size_t offset, std::uint64_t value, std::size_t width)
{
    // Writes the low width bytes of value at offset, least significant first.
    for (std::size_t i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::string makeTable(const std::vector<Entry>& entries)
{
    // The table starts as all zeros, so unfilled slots have owner 0 and type 0.
    std::string table(kGdiTableSize, '\0');
    for (const Entry& entry : entries) {
        // Per slot: kernel address at 0, owner at 8, upper handle at 12, type at 14. The values at
        // 10 and 16 appear in no expected census.
        const std::size_t at = entry.index * kGdiEntrySize;
        putLittleEndian(table, at, entry.kernelAddress, 8);
        putLittleEndian(table, at + 8, entry.owner, 2);
        putLittleEndian(table, at + 10, 0x1111, 2);
        putLittleEndian(table, at + 12, entry.upperHandle, 2);
        putLittleEndian(table, at + 14, entry.type, 2);
        putLittleEndian(table, at + 16, 0xDEADBEEF, 8);
    }
    return table;
}

// A WOW64 process whose environment block and handle table the test lays out in its memory.
class FakeProcess : public CGdiProcessSource {
public:
    static constexpr std::uint64_t kPeb = 0x7FFDF000;

    FakeProcess(std::uint32_t tablePointer, const std::vector<Entry>& entries, bool amd64 = true)
        : amd64_(amd64)
    {
        std::string peb(0x200, '\0');
        // Only the offset for the chosen architecture holds the pointer, so the other offset reads
        // as 0.
        putLittleEndian(peb, amd64 ? kGdiTablePointerOffsetAmd64 : kGdiTablePointerOffsetOther, tablePointer, 4);
        memory[kPeb] = peb;
        // The table is stored at the pointer widened with its sign, so 0x80001000 goes to
        // 0xFFFFFFFF80001000.
        memory[static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(tablePointer)))] = makeTable(entries);
    }

    bool wow64 = true;
    bool basicInformationFails = false;
    std::map<std::uint64_t, std::string> memory;

    bool isWow64Process() override { return wow64; }
    bool isNativeAmd64() override { return amd64_; }
    bool queryBasicInformation64(unsigned char* record, std::uint32_t size) override
    {
        // The record size must equal kGdiBasicInformationSize, so a caller passing any other size
        // fails just as the query-failure case does.
        if (basicInformationFails || size != kGdiBasicInformationSize) {
            return false;
        }
        std::string bytes(size, '\0');
        // Offset 8 of the record holds the environment block address, where the census looks for
        // the table pointer.
        putLittleEndian(bytes, 8, kPeb, 8);
        putLittleEndian(bytes, 32, 0x4242, 8);
        std::memcpy(record, bytes.data(), size);
        return true;
    }
    bool readMemory64(std::uint64_t address, void* buffer, std::uint64_t size) override
    {
        for (const auto& [start, bytes] : memory) {
            // A read succeeds only if it lies wholly inside one stored range, so a read across two
            // ranges or a gap fails.
            if (address >= start && address + size <= start + bytes.size()) {
                std::memcpy(buffer, bytes.data() + (address - start), size);
                return true;
            }
        }
        return false;
    }

private:
    bool amd64_;
};

const std::wstring kHeader = L"Handle,Type,Kernel address\n";

TEST(GdiCensus, ListsTheClientsObjectsInIndexOrder)
{
    struct Case {
        const char* name;
        unsigned long processId;
        std::vector<Entry> entries;
        std::wstring census;
    };
    // Owner ids are 16 bits, so 0x10005 matches neither 0x0005 nor 0xFFFF. The type name comes
    // from the low seven bits: 0x4085 gives 5 (Bitmap), 0xFF81 gives 1 (DC), and 0x0080 gives 0
    // (Unknown). Kernel addresses print in lowercase hex with no padding.
    const std::vector<Case> cases = {
        {"the client's entries, never another process's", 0x1234,
            {{0, 0x1234, 0x0405, 5, 0xFFFFF90001234560}, {1, 0x9999, 0x1111, 1, 0x1},
                {2, 0x1235, 0x2222, 5, 0x2}, {16383, 0x1234, 0xABCD, 48, 0x10}},
            kHeader + L"04050000,Bitmap,fffff90001234560\nABCD3FFF,Pen,10\n"},
        {"every type name, by the low seven bits", 7,
            {{1, 7, 0, 1, 0xA}, {2, 7, 0, 4, 0xB}, {3, 7, 0, 5, 0xC}, {4, 7, 0, 8, 0xD}, {5, 7, 0, 10, 0xE},
                {6, 7, 0, 16, 0xF}, {7, 7, 0, 48, 0x10}, {8, 7, 0, 2, 0x11}},
            kHeader + L"00000001,DC,a\n00000002,Region,b\n00000003,Bitmap,c\n00000004,Palette,d\n"
                L"00000005,Font,e\n00000006,Brush,f\n00000007,Pen,10\n00000008,Unknown,11\n"},
        {"type codes with high bits set", 7,
            {{1, 7, 0x0001, 0x4085, 0x0}, {2, 7, 0x0001, 0xFF81, 0x0}, {3, 7, 0x0001, 0x0080, 0x0}},
            kHeader + L"00010001,Bitmap,0\n00010002,DC,0\n00010003,Unknown,0\n"},
        {"an identifier above 65535 matches no 16-bit owner", 0x10005,
            {{1, 0x0005, 0x0001, 5, 0x1}, {2, 0xFFFF, 0x0001, 5, 0x1}}, kHeader},
        {"no object of the client", 42, {}, kHeader},
    };
    for (const Case& c : cases) {
        FakeProcess process(0x00500000, c.entries);
        EXPECT_EQ(readGdiHandleTable(process, c.processId), c.census) << c.name;
    }
}

TEST(GdiCensus, FindsTheTableThroughTheEnvironmentBlockOfTheMachinesArchitecture)
{
    const std::vector<Entry> entries = {{3, 9, 0x0102, 10, 0xABC}};
    // The same table is found through both offsets, which shows the pointer offset follows
    // isNativeAmd64.
    FakeProcess amd64(0x00600000, entries, true);
    EXPECT_EQ(readGdiHandleTable(amd64, 9), kHeader + L"01020003,Font,abc\n");
    FakeProcess other(0x00600000, entries, false);
    EXPECT_EQ(readGdiHandleTable(other, 9), kHeader + L"01020003,Font,abc\n");
    // A pointer with its top bit set is widened with its sign.
    FakeProcess high(0x80001000, entries, true);
    ASSERT_EQ(high.memory.count(0xFFFFFFFF80001000ull), 1u);
    EXPECT_EQ(readGdiHandleTable(high, 9), kHeader + L"01020003,Font,abc\n");
}

TEST(GdiCensus, EveryFailureGivesAnEmptyCensus)
{
    const std::vector<Entry> entries = {{3, 9, 0x0102, 10, 0xABC}};
    struct Case {
        const char* name;
        void (*spoil)(FakeProcess&);
    };
    // Each case breaks one step of the chain, from the WOW64 check to the table read. A zeroed
    // environment block gives pointer 0, which must also end in an empty census.
    const std::vector<Case> cases = {
        {"not a WOW64 process", [](FakeProcess& p) { p.wow64 = false; }},
        {"the basic information cannot be queried", [](FakeProcess& p) { p.basicInformationFails = true; }},
        {"the environment block cannot be read", [](FakeProcess& p) { p.memory.erase(FakeProcess::kPeb); }},
        {"the table cannot be read", [](FakeProcess& p) { p.memory.erase(0x00600000); }},
        {"the table pointer is 0", [](FakeProcess& p) { p.memory[FakeProcess::kPeb] = std::string(0x200, '\0'); }},
    };
    for (const Case& c : cases) {
        FakeProcess process(0x00600000, entries);
        c.spoil(process);
        EXPECT_EQ(readGdiHandleTable(process, 9), L"") << c.name;
    }
}

TEST(GdiCensus, WritesTheFileOnlyForACensus)
{
    ScopedTempFolder temp;
    const std::wstring path = temp.path() + L"gdi.txt";
    ASSERT_TRUE(writeFileBytes(path, "older census"));

    FakeProcess notWow64(0x00600000, {{3, 9, 0x0102, 10, 0xABC}});
    notWow64.wow64 = false;
    // A process that is not WOW64 still returns true but leaves the older file untouched.
    EXPECT_TRUE(collectGdiHandles(notWow64, 9, path));
    EXPECT_EQ(readFileBytes(path), "older census");

    FakeProcess client(0x00600000, {{3, 9, 0x0102, 10, 0xABC}});
    EXPECT_TRUE(collectGdiHandles(client, 9, path));
    const std::wstring text = kHeader + L"01020003,Font,abc\n";
    // The file is expected as UTF-16 little-endian with a byte order mark: FF FE, then each
    // character's low byte and then its high byte.
    std::string expected = "\xFF\xFE";
    for (const wchar_t c : text) {
        expected += static_cast<char>(c & 0xFF);
        expected += static_cast<char>(c >> 8);
    }
    EXPECT_EQ(readFileBytes(path), expected);
}

TEST(GdiCensus, RealProcessGivesATableOnlyWhenItIsWow64)
{
    // kCensusReadsThisBuildsProcesses picks which branch holds for the build under test.
    if (kCensusReadsThisBuildsProcesses) {
        // The 32-bit build: this process is WOW64, and the census reads its table.
        ASSERT_TRUE(runsAsWow64Process());
        EXPECT_EQ(readGdiHandleTable(GetCurrentProcessId()).rfind(kHeader, 0), 0u);
    } else {
        // The 64-bit build: a 64-bit process has no table the census reads.
        EXPECT_FALSE(runsAsWow64Process());
        EXPECT_EQ(readGdiHandleTable(GetCurrentProcessId()), L"");
    }
    // Process id 0 gives an empty census on either build.
    EXPECT_EQ(readGdiHandleTable(0), L"");
}

} // namespace

} // namespace prt
