/*
 * Tests the zip reader on archives built by CZipAssembler. One test reads back an archive written
 * in the zip64 forms. A second builds damaged archives that must each be refused with a given
 * problem, either by open or by the first readWhole. A third walks a CZipEntrySource back and
 * forth over one deflated dump entry until the inflation budget passed to open stops it. Each test
 * makes its own CMemorySource over the archive bytes and then opens a CZipReader on it.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "decrypt/byte_source.h"
#include "decrypt/report_budget.h"
#include "decrypt/zip_entries.h"
#include "decrypt/zip_entry_source.h"
#include "fixture_layouts.h"

namespace prt {

namespace {

// Gets the deflated form of any bytes by making a fixture entry whose content head is those bytes,
// and keeps only its deflated field.
std::string deflated(const std::string& bytes)
{
    RepeatedContent content;
    content.head = bytes;
    return repeatedEntry("x", content).deflated;
}

// The zip64 forms as a zip64 writer puts them, for sizes small enough to check: every size and
// offset in the extra field, the classic fields saying so, and the zip64 end records.
TEST(ZipReader, TakesTheZip64FormsOnEveryPlatform)
{
    CZipAssembler zip;
    const std::string text = "the client's log\n";
    const std::string packed = deflated(text);
    zip.addCentral("vossel.log", zip.addLocal("vossel.log", packed, Z_DEFLATED, crcOf(text), text.size()), Z_DEFLATED,
        crcOf(text), packed.size(), text.size(), true);
    zip.addCentral("PRT.txt", zip.addLocal("PRT.txt", "log", 0, crcOf("log"), 3), 0, crcOf("log"), 3, 3, true);
    const std::string archive = zip.finish(true);
    CMemorySource source(archive);
    CZipReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(source, error)) << error;
    ASSERT_EQ(reader.entries().size(), 2u);
    EXPECT_EQ(reader.entries()[0].size, text.size());
    EXPECT_EQ(reader.entries()[0].compressedSize, packed.size());
    // The second local record follows the first, as this expects. That is 30 bytes of fixed local
    // header, the 10 bytes of "vossel.log", then the packed data, with no extra field in between.
    EXPECT_EQ(reader.entries()[1].localOffset, 30 + 10 + packed.size());
    std::string bytes;
    // Both reads fill the same string, so the check on "log" after the second read also shows that
    // the second read replaced the first read's content.
    EXPECT_TRUE(reader.readWhole(0, bytes, 100).ok);
    EXPECT_EQ(bytes, text);
    EXPECT_TRUE(reader.readWhole(1, bytes, 100).ok);
    EXPECT_EQ(bytes, "log");
}

// The problem text is a substring looked for in the error, not the whole message.
struct StructureCase {
    const char* name;
    std::string archive;
    const char* problem; // of open, or else of reading the first entry
};

// Each block builds one archive that is wrong in one way, over the same 10 data bytes and their
// CRC-32.
std::vector<StructureCase> structureCases()
{
    const std::string data = "0123456789";
    const std::uint32_t crc = crcOf(data);
    std::vector<StructureCase> cases;
    {
        CZipAssembler zip;
        const std::uint64_t at = zip.addLocal("a.txt", data, 0, crc, data.size());
        zip.addCentral("a.txt", at, 0, crc, data.size(), data.size());
        zip.addCentral("b.txt", at, 0, crc, data.size(), data.size());
        // Both central records give the same local offset, so two names claim one local record.
        cases.push_back({"two records share one entry", zip.finish(), "its entries \"a.txt\" and \"b.txt\" share their data"});
    }
    {
        CZipAssembler zip;
        const std::uint64_t at = zip.addLocal("a.txt", data, 0, crc, data.size());
        zip.addCentral("a.txt", at, 0, crc, data.size(), data.size());
        // a.txt's local record spans 30 + 5 + 10 = 45 bytes from at. An offset of at + 31
        // therefore falls inside it.
        zip.addCentral("b.txt", at + 31, 0, crc, data.size(), data.size());
        cases.push_back({"a record starts inside another's data", zip.finish(), "\"a.txt\" and \"b.txt\" overlap"});
    }
    {
        CZipAssembler zip;
        const std::uint64_t at = zip.addLocal("a.txt", data, 0, crc, data.size());
        // The record declares 30 bytes where only 10 were written. From at + 35, the 30 declared
        // bytes end at at + 65, which is 20 bytes past the record's end at at + 45.
        zip.addCentral("a.txt", at, 0, crc, 30, 30);
        cases.push_back({"data running into the central directory", zip.finish(), "runs into the central directory"});
    }
    {
        CZipAssembler zip;
        const std::uint64_t at = zip.addLocal("a.txt", data, 0, crc, data.size());
        // Only the central name is changed; the local record still says "a.txt".
        zip.addCentral("b.txt", at, 0, crc, data.size(), data.size());
        cases.push_back({"a local name that differs", zip.finish(), "does not match the central directory"});
    }
    {
        CZipAssembler zip;
        const std::string packed = deflated(data);
        // The stream inflates to all 10 bytes, while both the size and the CRC-32 describe just
        // "0123". The refusal therefore has to come from the length, not the checksum.
        const std::uint64_t at = zip.addLocal("a.txt", packed, Z_DEFLATED, crcOf("0123"), 4);
        zip.addCentral("a.txt", at, Z_DEFLATED, crcOf("0123"), packed.size(), 4);
        cases.push_back({"a deflated entry holding more than it declares", zip.finish(), "it holds more than the 4 bytes it declares"});
    }
    {
        CZipAssembler zip;
        const std::string packed = deflated(data);
        // The CRC-32 is right for the 10 bytes, so only the declared 20 is wrong.
        const std::uint64_t at = zip.addLocal("a.txt", packed, Z_DEFLATED, crc, 20);
        zip.addCentral("a.txt", at, Z_DEFLATED, crc, packed.size(), 20);
        cases.push_back({"a deflated entry holding less than it declares", zip.finish(), "it holds 10 bytes where it declares 20"});
    }
    {
        CZipAssembler zip;
        // Both records give the 3-byte length, so the records agree with each other, and the
        // failure must come from the deflate stream ending early.
        const std::string packed = deflated(data).substr(0, 3);
        const std::uint64_t at = zip.addLocal("a.txt", packed, Z_DEFLATED, crc, data.size());
        zip.addCentral("a.txt", at, Z_DEFLATED, crc, packed.size(), data.size());
        cases.push_back({"a deflate stream cut short", zip.finish(), "its compressed data"});
    }
    {
        CZipAssembler zip;
        // Only the central record's CRC-32 is off, by its lowest bit; the local record keeps the
        // right value.
        zip.addCentral("a.txt", zip.addLocal("a.txt", data, 0, crc, data.size()), 0, crc ^ 1, data.size(), data.size());
        cases.push_back({"a wrong CRC-32", zip.finish(), "its CRC-32 does not match its content"});
    }
    {
        CZipAssembler zip;
        zip.addCentral("a.txt", zip.addLocal("a.txt", data, 0, crc, data.size()), 0, crc, data.size(), data.size());
        std::string archive = zip.finish();
        // Dropping the archive's last byte shortens the end record that closes it.
        archive.resize(archive.size() - 1);
        cases.push_back({"an end record cut short", archive, "not a readable zip archive"});
    }
    return cases;
}

TEST(ZipReader, RefusesOverlapsSharedDataAndEntriesThatAreNotWhatTheyDeclare)
{
    for (const StructureCase& c : structureCases()) {
        CMemorySource source(c.archive);
        CZipReader reader;
        std::string problem;
        // An archive that opens is judged by reading entry 0 instead, so a case may fail at either
        // step.
        if (reader.open(source, problem)) {
            std::string bytes;
            problem = reader.readWhole(0, bytes, 1 << 20).why;
        }
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
}

// A dump's reader may go back; every step back inflates the entry again from its start, and the
// report's budget ends that before it costs more than twice what the report declares.
TEST(ZipEntrySource, GoingBackIsBoundedByTheInflationBudget)
{
    // The declared size of this entry, dump.size, is what the reads below address.
    const FixtureEntry dump = repeatedEntry("fulldump.dmp", {"MDMP", std::string(4096, '\0'), 16384, ""});
    CZipAssembler zip;
    zip.addCentral(dump.name, zip.addLocal(dump.name, dump.deflated, Z_DEFLATED, dump.crc32, dump.size), Z_DEFLATED,
        dump.crc32, dump.deflated.size(), dump.size);
    const std::string archive = zip.finish();
    CMemorySource source(archive);
    CReportBudget budget;
    CZipReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(source, error, &budget)) << error;
    CZipEntrySource entry(reader, 0);
    char bytes[4];
    int reads = 0;
    bool failed = false;
    // Even reads ask for the last 4 bytes and odd reads for the first 4, so after each odd read
    // the next even read must inflate again from the start to the end. The loop stops at the first
    // refused read or after 100 reads.
    for (; reads < 100 && !failed; ++reads) {
        failed = !entry.readAt(reads % 2 == 0 ? dump.size - 4 : 0, bytes, sizeof(bytes));
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(budget.exceeded());
    EXPECT_NE(budget.exceededLine().find("exceeds the companion's inflation budget of 384 MiB"), std::string::npos)
        << budget.exceededLine();
    // The refusal comes well before the loop's cap of 100 reads.
    EXPECT_LT(reads, 20);
    EXPECT_LE(budget.inflated(), 2 * dump.size + CReportBudget::kInflatedFloor + CZipReader::kPieceBytes);
}

} // namespace

} // namespace prt
