/*
 * Tests the companion's decrypt command end to end: first the pure name rules of defaultOutputName
 * and nameWithSuffix, then runs of the built program against encrypted reports made with the test
 * key. The DecryptCommand fixture gives each test a fresh scratch folder holding outer/inner with
 * the private key and a file that must survive, plus a plain zip to encrypt. Each run is judged by
 * its exit code, the text it prints and the exact set of files under the scratch folder before and
 * after, so a stray or misplaced write fails the test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "decrypt/output_name.h"
#include "fixture_encryption.h"
#include "fixture_report.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace prt {

namespace {

// Each report name maps to an output name, or to empty for a refusal. Only the last component
// after either kind of slash is kept, and .zip is appended unless the name already ends in it in
// any case. Names with a drive prefix, a stream, reserved characters, a trailing dot or space, a
// device name (also with a superscript digit), invalid UTF-8 or a bidirectional or C1 control are
// refused, while COM10 and console are ordinary names.
TEST(DecryptOutputName, OnlyThePlainLastComponentOfTheReportsNameAlwaysAZip)
{
    struct Case {
        std::string reportName;
        std::string output; // empty: refused
    };
    const std::vector<Case> cases = {
        {"Vossel-Win-1.0.0.1-20261210_125501-host.zip", "Vossel-Win-1.0.0.1-20261210_125501-host.zip"},
        {"report.ZIP", "report.ZIP"},
        {"..\\..\\pwned.bat", "pwned.bat.zip"},
        {"../../pwned.bat", "pwned.bat.zip"},
        {"tool.exe", "tool.exe.zip"},
        {"desktop.ini", "desktop.ini.zip"},
        {"C:\\Windows\\Temp\\abs.zip", "abs.zip"},
        {"\\\\server\\share\\unc.zip", "unc.zip"},
        {"C:drive.zip", ""},
        {"report.zip:stream", ""},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"sub\\..", ""},
        {"folder\\", ""},
        {"a|b.zip", ""},
        {"a?b.zip", ""},
        {"a\"b.zip", ""},
        {"tab\there.zip", ""},
        {"trailing.zip.", ""},
        {"trailing.zip ", ""},
        {"NUL", ""},
        {"nul.zip", ""},
        {"com1.zip", ""},
        {"COM1 .zip", ""},
        {"Lpt9", ""},
        {"COM0.zip", ""},
        {"COM\u00b9.zip", ""},
        {"lpt\u00b2.zip", ""},
        {"COM\u00b3", ""},
        {"CONIN$.zip", ""},
        {"console.zip", "console.zip"},
        {"COM10.zip", "COM10.zip"},
        {"Z\u00fcrich.zip", "Z\u00fcrich.zip"},
        {"bad\xff.zip", ""},
        {"a\u009b[2J.zip", ""},
        {"\u202egpj.zip", ""},
        {"\u2066isolated.zip", ""},
        {"\u200fmark.zip", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultOutputName(c.reportName), c.output) << c.reportName;
    }
    // The suffix goes before the last extension, or at the end when there is none.
    EXPECT_EQ(nameWithSuffix("report.zip", "-decrypted"), "report-decrypted.zip");
    EXPECT_EQ(nameWithSuffix("report", "-decrypted"), "report-decrypted");
}

class DecryptCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // create_directories returns true only if it made a folder, and the fresh scratch folder
        // has no outer yet.
        ASSERT_TRUE(std::filesystem::create_directories(inner()));
        ASSERT_TRUE(writeBytes(inner() / "key.pem", testKey().privateKeyPem));
        ASSERT_TRUE(writeBytes(inner() / "existing.zip", "kept"));
        // The zip the encrypted reports wrap, and the exact bytes every successful run must write.
        plain_ = zipBytes({{"PRT.txt", "the plain report"}}, scratch_.path());
    }

    std::filesystem::path inner() const { return scratch_ / "outer" / "inner"; }
    ProgramRun run(const std::vector<std::string>& arguments) const
    {
        return runProgram(companionProgram(), arguments, scratch_.path());
    }
    std::string pathText(const std::filesystem::path& path) const { return path.string(); }

    CScratchFolder scratch_;
    std::string plain_;
};

// An encrypted report as anyone holding the public certificate could make one: its entries' names
// are not covered by the tag.
TEST_F(DecryptCommand, WritesOnlyTheOneOutputBesideTheReportAndNeverOverAnything)
{
    // stem names the .enc and .esk entries inside the report, and the companion takes the output
    // name from it. reportName is separate so that one case can make the two collide.
    struct Case {
        std::string stem;
        std::string reportName; // the encrypted report's own file name in inner
        std::string written;    // the one file the companion makes in inner; empty: refused
    };
    const std::vector<Case> cases = {
        {"..\\..\\pwned.zip", "r1.zip", "pwned.zip"},
        {"../../pwned.zip", "r2.zip", "pwned.zip"},
        {"C:pwned.zip", "r3.zip", ""},
        {"C:\\Users\\Public\\pwned.zip", "r4.zip", "pwned.zip"},
        {"\\pwned.zip", "r5.zip", "pwned.zip"},
        {"", "r6.zip", ""},
        {"..", "r7.zip", ""},
        {"tool.exe", "r8.zip", "tool.exe.zip"},
        {"desktop.ini", "r9.zip", "desktop.ini.zip"},
        {"COM\u00b9.zip", "r10.zip", ""},
        {"key.pem", "r11.zip", "key.pem.zip"},
        {"existing.zip", "r12.zip", ""}, // an existing file is not replaced
        // The report kept its archive file name: the plain report gets another one.
        {"Vossel-Win-1.0.0.1-20261210_125501-host.zip", "Vossel-Win-1.0.0.1-20261210_125501-host.zip",
            "Vossel-Win-1.0.0.1-20261210_125501-host-decrypted.zip"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path report = inner() / c.reportName;
        ASSERT_TRUE(writeZip(report, encryptedEntries(c.stem, plain_, testKey())));
        const std::string reportBytes = readBytes(report);
        // The files expected afterwards are those already there plus at most the one output, so
        // any other file anywhere under the scratch folder fails the case.
        std::set<std::string> expected = filesBelow(scratch_.path());
        if (!c.written.empty()) {
            expected.insert("outer/inner/" + c.written);
        }

        const ProgramRun result = run({pathText(report), pathText(inner() / "key.pem")});

        EXPECT_EQ(filesBelow(scratch_.path()), expected) << c.stem;
        // A refusal exits with 1, a written output with 0.
        EXPECT_EQ(result.exitCode, c.written.empty() ? 1 : 0) << c.stem << ": " << result.err;
        EXPECT_EQ(readBytes(report), reportBytes) << c.stem;
        EXPECT_EQ(readBytes(inner() / "key.pem"), testKey().privateKeyPem) << c.stem;
        EXPECT_EQ(readBytes(inner() / "existing.zip"), "kept") << c.stem;
        if (!c.written.empty()) {
            EXPECT_EQ(readBytes(inner() / c.written), plain_) << c.stem;
            // Removing the output here, and the report below, brings inner back to its starting
            // files, so every case is judged against the same folder.
            std::filesystem::remove(inner() / c.written);
        } else {
            EXPECT_NE(result.err.find("Nothing was written"), std::string::npos) << c.stem << ": " << result.err;
        }
        std::filesystem::remove(report);
    }
}

// Both the bare form and the decrypt verb take an explicit OUTPUT. Naming existing.zip there
// replaces it, unlike a name taken from the report, which never replaces a file.
TEST_F(DecryptCommand, TheVerbAndTheFirstFormWriteTheNamedOutputAndReplaceOnlyAFileTheUserNamed)
{
    const std::filesystem::path report = inner() / "report.zip";
    ASSERT_TRUE(writeZip(report, encryptedEntries("Vossel-report.zip", plain_, testKey())));
    const std::string key = pathText(inner() / "key.pem");
    for (const std::vector<std::string>& arguments :
        {std::vector<std::string>{pathText(report), key, pathText(inner() / "a.zip")},
            std::vector<std::string>{"decrypt", pathText(report), key, pathText(inner() / "b.zip")},
            std::vector<std::string>{"decrypt", pathText(report), key, pathText(inner() / "existing.zip")}}) {
        const ProgramRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(readBytes(arguments.back()), plain_);
        EXPECT_NE(result.out.find("wrote " + arguments.back()), std::string::npos) << result.out;
    }
    // After the three runs inner holds only the two new outputs and the files it started with, the
    // replaced existing.zip among them.
    EXPECT_EQ(filesBelow(inner()), (std::set<std::string>{"a.zip", "b.zip", "existing.zip", "key.pem", "report.zip"}));

    // Wrong arguments, a wrong key, OUTPUT naming the report itself.
    EXPECT_EQ(run({pathText(report)}).exitCode, 2);
    // Without the key argument both forms exit with 2, which sets them apart from the 1 of a
    // failed decryption.
    EXPECT_EQ(run({"decrypt", pathText(report)}).exitCode, 2);
    ASSERT_TRUE(writeBytes(inner() / "other.pem", otherTestKey().privateKeyPem));
    // A well-formed key that is not the one the report was made for fails with 1 and its own
    // message, and leaves c.zip unmade, as checked at the end.
    const ProgramRun wrongKey = run({pathText(report), pathText(inner() / "other.pem"), pathText(inner() / "c.zip")});
    EXPECT_EQ(wrongKey.exitCode, 1);
    EXPECT_NE(wrongKey.err.find("the private key does not open this report"), std::string::npos) << wrongKey.err;
    const std::string reportBytes = readBytes(report);
    // An OUTPUT naming the report or the key itself is refused with 1, and both keep their bytes.
    EXPECT_EQ(run({pathText(report), key, pathText(report)}).exitCode, 1);
    EXPECT_EQ(readBytes(report), reportBytes);
    EXPECT_EQ(run({pathText(report), key, key}).exitCode, 1);
    EXPECT_EQ(readBytes(key), testKey().privateKeyPem);
    EXPECT_FALSE(std::filesystem::exists(inner() / "c.zip"));
}

TEST_F(DecryptCommand, DecryptedBytesThatAreNoZipArchiveAreNeverWritten)
{
    const std::filesystem::path report = inner() / "report.zip";
    // The payload decrypts with the right key but starts with MZ rather than a zip signature, so
    // only the check on the decrypted bytes can refuse it.
    ASSERT_TRUE(writeZip(report, encryptedEntries("notazip.zip", "MZ\x90 an executable, not a report", testKey())));
    const std::set<std::string> before = filesBelow(scratch_.path());
    const ProgramRun result = run({pathText(report), pathText(inner() / "key.pem")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("not a zip archive"), std::string::npos) << result.err;
    EXPECT_EQ(filesBelow(scratch_.path()), before);
}

// The central directory's and the local header's uncompressed size of the first entry set to value.
std::string withDeclaredSize(std::string archive, std::uint32_t value)
{
    // The first local and central headers are those of entries[0], the .enc entry. Offsets 22 and
    // 24 are where the ZIP format keeps the 32-bit uncompressed size in each. Both are set, so the
    // two records still agree.
    const std::size_t local = archive.find("PK\x03\x04");
    const std::size_t central = archive.find("PK\x01\x02");
    putLittleEndian(archive, local + 22, value, 4);
    putLittleEndian(archive, central + 24, value, 4);
    return archive;
}

// The declared size 0xFFFFFFF0 is 4294967280, the number the message must quote. It is tried on
// the .enc entry both stored and deflated, in a file under 4 KiB.
TEST_F(DecryptCommand, AHugeDeclaredSizeIsRefusedBeforeAnythingIsReadInBoundedMemory)
{
    struct Case {
        const char* name;
        bool storedData;
    };
    for (const Case& c : {Case{"stored", true}, Case{"deflated", false}}) {
        std::vector<FixtureEntry> entries = encryptedEntries("r.zip", plain_, testKey());
        entries[0].stored = c.storedData;
        const std::filesystem::path report = inner() / "crafted.zip";
        ASSERT_TRUE(writeBytes(report, withDeclaredSize(zipBytes(entries, scratch_.path()), 0xFFFFFFF0u)));
        ASSERT_LT(std::filesystem::file_size(report), 4096u);
        const std::set<std::string> before = filesBelow(scratch_.path());

        const ProgramRun result = run({pathText(report), pathText(inner() / "key.pem"), pathText(inner() / "out.zip")});

        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_NE(result.err.find("declares 4294967280 bytes"), std::string::npos) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find("nothing of it was read"), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(filesBelow(scratch_.path()), before) << c.name;
        // What the process took at its peak, as it reports it: far below what was declared.
        std::printf("[ measured ] %s: the companion's peak memory %llu bytes\n", c.name,
            static_cast<unsigned long long>(result.peakMemoryBytes));
        // The peak must be reported (above 0) and stay under 64 << 20 = 67108864 bytes, about a
        // sixty-fourth of what the entry declares.
        EXPECT_GT(result.peakMemoryBytes, 0u) << c.name;
        EXPECT_LT(result.peakMemoryBytes, 64u << 20) << c.name;
        std::filesystem::remove(report);
    }
}

} // namespace

} // namespace prt
