/*
 * Tests the minidump reader on dumps made by the builder. It checks a good dump's exception,
 * threads and modules, the reason given for each kind of malformed dump, and a stream count whose
 * directory would pass 4 GiB. It also checks the companion's summary of a report made only of
 * broken dumps. The malformed cases are made once, by patching little-endian fields of a good dump
 * at offsets the builder reports in its layout, and both the reader test and the summary test use
 * them. Each case pairs a dump with a fragment that must appear in the reader's reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decrypt/byte_source.h"
#include "decrypt/minidump_reader.h"
#include "decrypt/triage_summary.h"
#include "fixture_report.h"
#include "minidump_builder.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace prt {

namespace {

TEST(MinidumpReader, ReadsTheExceptionAndTheModuleThatHoldsItsAddress)
{
    MinidumpSpec spec;
    spec.exception = true;
    const std::string dump = buildMinidump(spec);
    CMemorySource source(dump);
    const MinidumpFacts facts = readMinidump(source);
    ASSERT_TRUE(facts.ok) << facts.why;
    ASSERT_TRUE(facts.exception.has_value());
    EXPECT_EQ(facts.exception->code, 0xC0000005u);
    // 0x24 is thread 36, the number the exception line below prints.
    EXPECT_EQ(facts.exception->threadId, 0x24u);
    EXPECT_EQ(facts.threads, 1u);
    ASSERT_EQ(facts.modules.size(), 2u);
    EXPECT_EQ(facts.modules[1].name, "C:\\windows\\system32\\ntdll.dll");
    EXPECT_EQ(minidumpKind(facts), "full memory");
    // The address 0x0000000140001234 is 0x1234 into OrmelVossel.exe, so the module that holds it
    // starts at 0x140000000.
    EXPECT_EQ(exceptionLine(facts),
        "0xC0000005 EXCEPTION_ACCESS_VIOLATION at 0x0000000140001234, thread 36, in OrmelVossel.exe+0x1234");

    // The same spec without an exception checks the line's fallback text.
    spec.exception = false;
    const std::string quiet = buildMinidump(spec);
    CMemorySource quietSource(quiet);
    EXPECT_EQ(exceptionLine(readMinidump(quietSource)), "no exception recorded");
}

struct MalformedCase {
    const char* name;
    std::string dump;
    const char* problem;
};

std::vector<MalformedCase> malformedDumps()
{
    MinidumpSpec spec;
    spec.exception = true;
    MinidumpLayout layout;
    const std::string good = buildMinidump(spec, &layout);
    // Copies the good dump and overwrites count bytes at offset at with value, little-endian; each
    // case gets its own copy, so the good dump stays intact for the next case.
    const auto patched = [&](std::size_t at, std::uint64_t value, int count) {
        std::string dump = good;
        putLittleEndian(dump, at, value, count);
        return dump;
    };
    // As the case names show, offset 8 holds the stream count and 12 the directory's offset. With
    // 12-byte directory entries, directory + 8 is the first entry's offset and directory + 12 + 4
    // the second entry's size. The module list's first 4 bytes are its count, and moduleList + 4 +
    // 20 is the first module's name offset.
    return {
        {"not a dump", "PK\x03\x04 a zip, not a dump", "does not begin with a minidump header"},
        {"shorter than its header", good.substr(0, 20), "does not begin with a minidump header"},
        {"stream directory past the end", patched(12, good.size() - 4, 4), "stream directory lies past the end"},
        {"a huge stream count", patched(8, 0xFFFFFFF0u, 4), "stream directory lies past the end"},
        {"a stream past the end", patched(layout.directory + 8, 0xFFFFFF00u, 4), "lies past the end of the file"},
        {"a huge module count", patched(layout.moduleList, 0x7FFFFFFFu, 4), "module list counts 2147483647 modules"},
        {"a module name past the end", patched(layout.moduleList + 4 + 20, good.size() + 100, 4), "module's name lies past"},
        {"a huge module name", [&] {
             std::string dump = good;
             // Reads only the low two bytes of the first module's name offset, which holds only
             // while that name lies in the first 64 KiB of the built dump; the name's length is
             // then set at that offset.
             const std::size_t nameRva = static_cast<std::size_t>(dump[layout.moduleList + 24] & 0xFF)
                 | (static_cast<std::size_t>(dump[layout.moduleList + 25] & 0xFF) << 8);
             putLittleEndian(dump, nameRva, 0xFFFFFFF0u, 4);
             return dump;
         }(), "module's name has a length of"},
        {"a zero-length exception stream", patched(layout.exceptionEntry + 4, 0, 4), "exception stream is 0 bytes long"},
        {"a zero-length module list", patched(layout.directory + 12 + 4, 0, 4), "module list is 0 bytes long"},
        {"truncated in its streams", good.substr(0, layout.moduleList + 10), "past the end"},
    };
}

TEST(MinidumpReader, MalformedDumpsAreUnreadableWithTheReasonAndNeverHalfRead)
{
    for (const MalformedCase& c : malformedDumps()) {
        CMemorySource source(c.dump);
        const MinidumpFacts facts = readMinidump(source);
        EXPECT_FALSE(facts.ok) << c.name;
        EXPECT_NE(facts.why.find(c.problem), std::string::npos) << c.name << ": " << facts.why;
        // A failed read must leave no modules and no exception behind, so a caller never sees half
        // a dump.
        EXPECT_TRUE(facts.modules.empty() && !facts.exception) << c.name;
    }
}

// A dump of a given size whose first bytes are given and the rest zeros, held as its start only:
// dumps past 4 GiB without 4 GiB of memory.
class CZeroFilledSource final : public CByteSource {
public:
    CZeroFilledSource(std::string start, std::uint64_t size) : start_(std::move(start)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        // Testing offset first keeps size_ - offset from wrapping: with size_ 5 GiB, offset 5 GiB
        // and count 1, the first test passes and the second refuses.
        if (offset > size_ || count > size_ - offset) {
            return false;
        }
        auto* out = static_cast<char*>(buffer);
        for (std::size_t i = 0; i < count; ++i) {
            // Bytes past the stored start read as zero, so the source reports its full size while
            // holding only the bytes it was given.
            out[i] = offset + i < start_.size() ? start_[static_cast<std::size_t>(offset + i)] : '\0';
        }
        return true;
    }

private:
    std::string start_;
    std::uint64_t size_;
};

// 358,001,323 streams make a directory of 4,296,015,876 bytes, 1 MiB past 4 GiB: sized in a
// 32-bit size_t, that was a buffer of 1 MiB that the directory's loop then walked 4 GiB past. Here
// the count is refused before anything is sized by it, in every build; a 32-bit build shows the
// difference.
TEST(MinidumpReader, AStreamCountWhoseDirectoryPasses4GiBIsRefusedBeforeAnythingIsSized)
{
    std::string start = buildMinidump(MinidumpSpec{}).substr(0, 32);
    putLittleEndian(start, 8, 358001323u, 4);
    // The 5 GiB size leaves room past a 4 GiB directory, so the refusal must come from the stream
    // count itself.
    CZeroFilledSource dump(start, 5ull << 30);
    const MinidumpFacts facts = readMinidump(dump);
    EXPECT_FALSE(facts.ok);
    EXPECT_NE(facts.why.find("its stream directory lists 358001323 streams"), std::string::npos) << facts.why;
    static_assert(std::uint64_t{358001323} * 12 > 0xFFFFFFFFull, "the directory passes 4 GiB");
}

TEST(MinidumpReader, TheSummaryOfAReportWithMalformedDumpsSaysTheyCouldNotBeRead)
{
    CScratchFolder scratch;
    std::vector<FixtureEntry> entries;
    std::vector<std::string> names;
    int index = 0;
    for (const MalformedCase& c : malformedDumps()) {
        names.push_back("broken" + std::to_string(++index) + ".dmp");
        entries.push_back({names.back(), c.dump});
    }
    ASSERT_TRUE(writeZip(scratch / "report.zip", entries));
    const ProgramRun result = runProgram(companionProgram(), {"summary", (scratch / "report.zip").string()}, scratch.path());
    // A broken dump does not fail the summary: the run still exits 0, and each dump gets its own
    // line.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (const std::string& name : names) {
        const std::size_t line = result.out.find("  " + name + ":");
        ASSERT_NE(line, std::string::npos) << name << "\n" << result.out;
        // Only the dump's own line, up to its newline, is searched, so one dump's reason cannot
        // satisfy another's.
        EXPECT_NE(result.out.substr(line, result.out.find('\n', line) - line).find("dump could not be read"),
            std::string::npos) << name << "\n" << result.out;
    }
}

} // namespace

} // namespace prt
