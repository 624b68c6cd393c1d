/*
 * Checks how dump_plan handles dumps left by an earlier run. earlierDumpName makes a timestamped
 * name that avoids names already taken, and isEarlierDumpName recognizes such names for a given
 * base dump name. earlierDumpAccount describes such a dump in one line. readDumpFacts pulls the
 * process id, exception code, creation time and tool mark from minidump bytes. factsOf feeds
 * readDumpFacts from an in-memory string through its read callback.
 */
#include "sysinfo/dump_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "support/minidump_bytes.h"
#include "support/minidump_facts.h"
#include "support/test_time.h"
#include "sysinfo/minidump_check.h"

namespace prt {

namespace {

DumpFacts factsOf(const std::string& bytes)
{
    return readDumpFacts(bytes.size(), [&](std::uint64_t offset, void* buffer, std::size_t count) {
        // The offset is checked first so that bytes.size() - offset cannot wrap around. Any read
        // reaching past the end is refused.
        if (offset > bytes.size() || count > bytes.size() - offset) {
            return false;
        }
        std::memcpy(buffer, bytes.data() + offset, count);
        return true;
    });
}

TEST(EarlierDumps, NamesSayWhenTheDumpWasMadeAndNeverTakeAnotherFilesName)
{
    const SYSTEMTIME made = makeSystemTime(2026, 12, 13, 21, 51, 48);
    std::set<std::wstring> taken;
    const auto isTaken = [&](const std::wstring& name) { return taken.count(name) > 0; };
    // The stamp, yyyymmddThhmmss followed by Z, goes before the extension.
    EXPECT_EQ(earlierDumpName(L"fulldump.dmp", made, isTaken), L"fulldump-20261213T215148Z.dmp");
    taken = {L"fulldump-20261213T215148Z.dmp", L"fulldump-20261213T215148Z-2.dmp"};
    // The counter never gives -1: with the plain name and -2 taken, it gives -3.
    EXPECT_EQ(earlierDumpName(L"fulldump.dmp", made, isTaken), L"fulldump-20261213T215148Z-3.dmp");
    EXPECT_EQ(earlierDumpName(L"noextension", made, isTaken), L"noextension-20261213T215148Z");

    // Matching ignores case and allows a numeric suffix of any length. It needs the Z, digits
    // throughout the stamp, at least one digit after a dash, and the same base name.
    const struct {
        const wchar_t* name;
        bool earlier;
    } names[] = {
        {L"fulldump-20261213T215148Z.dmp", true},
        {L"FULLDUMP-20261213T215148Z.DMP", true},
        {L"fulldump-20261213T215148Z-12.dmp", true},
        {L"fulldump.dmp", false},
        {L"fulldump-20261213T215148.dmp", false},
        {L"fulldump-2026121XT215148Z.dmp", false},
        {L"fulldump-20261213T215148Z-.dmp", false},
        {L"fulldump-20261213T215148Z-2a.dmp", false},
        {L"fulldump-copy.dmp", false},
        {L"dntcolex-20261213T215148Z.dmp", false},
    };
    for (const auto& c : names) {
        EXPECT_EQ(isEarlierDumpName(c.name, L"fulldump.dmp"), c.earlier) << std::string(c.name, c.name + wcslen(c.name));
    }
}

TEST(EarlierDumps, TheAccountTellsWhenOfWhichProcessAndWhichException)
{
    const SYSTEMTIME made = makeSystemTime(2026, 12, 13, 21, 51, 48);
    DumpFacts facts;
    // Missing facts read as "process unknown" and "no exception". A present exception code prints
    // as uppercase hex after 0x.
    EXPECT_EQ(earlierDumpAccount(made, facts), L"earlier run: made 2026-12-13T21:51:48Z, process unknown, no exception");
    facts.processId = 4660;
    facts.exceptionCode = 0xC0000005;
    EXPECT_EQ(earlierDumpAccount(made, facts),
        L"earlier run: made 2026-12-13T21:51:48Z, process 4660, exception 0xC0000005");
}

TEST(EarlierDumps, ADumpSaysWhenOfWhatAndWhetherTheToolMadeIt)
{
    // The process id, exception code and time given to markedMinidump must all come back from
    // readDumpFacts.
    const DumpFacts marked = factsOf(markedMinidump("memory", 4660, 0xC0000005, 1797198708));
    EXPECT_TRUE(marked.toolMark);
    EXPECT_EQ(marked.processId, std::optional<std::uint32_t>(4660));
    EXPECT_EQ(marked.exceptionCode, std::optional<std::uint32_t>(0xC0000005));
    EXPECT_EQ(marked.madeAt, std::optional<std::uint32_t>(1797198708));
    // isCompleteMinidumpBytes accepts a marked dump even when its exception code is 0.
    EXPECT_TRUE(isCompleteMinidumpBytes(markedMinidump("memory", 4660, 0, 1797198708), true));

    const DumpFacts plain = factsOf(smallMinidump("memory"));
    EXPECT_FALSE(plain.toolMark);
    EXPECT_FALSE(plain.processId.has_value());
    EXPECT_FALSE(plain.exceptionCode.has_value());
    EXPECT_FALSE(plain.madeAt.has_value());
    // Bytes that are no dump say nothing, however they end.
    for (const std::string& bytes : {std::string(), std::string("MDMP"), markedMinidump("m", 1, 2, 3).substr(0, 40)}) {
        const DumpFacts none = factsOf(bytes);
        EXPECT_FALSE(none.toolMark);
        EXPECT_FALSE(none.exceptionCode.has_value());
    }
}

} // namespace

} // namespace prt
