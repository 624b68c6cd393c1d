/*
 * Tests the companion's extract command on reports built on the spot. It checks which entry names
 * reach the disk, how refused names are printed, and when an existing file is replaced or an
 * encrypted report is opened. Each run is judged by its exit code, its printed text and the exact
 * set of files under the scratch folder.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fixture_encryption.h"
#include "fixture_report.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace prt {

namespace {

// Eleven entries, of which only PRT.txt and Logs\sub\b.txt are plain names inside the folder. The
// rest climb out, are absolute or rooted, name a device, end in a dot and space, or carry a
// terminal or bidirectional control.
TEST(ExtractCommand, WritesEveryPlainEntryInsideTheFolderAndNothingOutsideIt)
{
    CScratchFolder scratch;
    const std::vector<FixtureEntry> entries = {
        {"PRT.txt", "log"},
        {"Logs\\sub\\b.txt", "nested"},
        {"..\\escaped.txt", "out"},
        {"Logs\\..\\..\\escaped2.txt", "out"},
        {"C:\\abs.txt", "out"},
        {"/rooted.txt", "out"},
        {"Logs\\nul.txt", "device"},
        {"Logs\\COM\u00b9", "device"},
        {"trailing. ", "odd"},
        {"Logs\\\u202egol.exe", "reversed"},
        {"\x1b[2J\u009b31m.txt", "steering"},
    };
    ASSERT_TRUE(writeZip(scratch / "report.zip", entries));
    const std::filesystem::path folder = scratch / "out";
    const ProgramRun result =
        runProgram(companionProgram(), {"extract", (scratch / "report.zip").string(), folder.string()}, scratch.path());
    // One refused entry is enough for exit code 1, though the two good ones are still written.
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_EQ(filesBelow(scratch.path()), (std::set<std::string>{"report.zip", "out/PRT.txt", "out/Logs/sub/b.txt"}));
    EXPECT_EQ(readBytes(folder / "Logs" / "sub" / "b.txt"), "nested");
    EXPECT_NE(result.out.find("wrote 2 of 11 files"), std::string::npos) << result.out;
    // A refused name holding a control is printed with the control escaped and its own backslash
    // doubled. A name without one is printed as it stands, single backslash and all.
    EXPECT_NE(result.err.find("refused \"Logs\\\\u202Egol.exe\""), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("refused \"\\x1B[2J\\u009B31m.txt\""), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("refused \"..\\escaped.txt\""), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("refused \"Logs\\nul.txt\""), std::string::npos) << result.err;
}

TEST(ExtractCommand, AnExistingFileIsReplacedOnlyWhenAskedAndEncryptedReportsNeedTheirKey)
{
    CScratchFolder scratch;
    const std::string plain = zipBytes({{"PRT.txt", "new log"}, {"gdi.txt", "census"}}, scratch.path());
    ASSERT_TRUE(writeZip(scratch / "sealed.zip", encryptedEntries("r.zip", plain, testKey())));
    ASSERT_TRUE(writeBytes(scratch / "key.pem", testKey().privateKeyPem));
    const std::filesystem::path folder = scratch / "out";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(writeBytes(folder / "PRT.txt", "the user's own"));
    const std::string report = (scratch / "sealed.zip").string();
    const std::string key = (scratch / "key.pem").string();

    // Without the key the encrypted report is refused, and the folder keeps only the user's file.
    EXPECT_EQ(runProgram(companionProgram(), {"extract", report, folder.string()}, scratch.path()).exitCode, 1);
    EXPECT_EQ(filesBelow(folder), (std::set<std::string>{"PRT.txt"}));

    // With the key but no --overwrite, the clashing PRT.txt is kept and the run exits with 1.
    // gdi.txt, which clashes with nothing, is still written.
    const ProgramRun kept = runProgram(companionProgram(), {"extract", report, key, folder.string()}, scratch.path());
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_NE(kept.err.find("exists (--overwrite replaces it)"), std::string::npos) << kept.err;
    EXPECT_EQ(readBytes(folder / "PRT.txt"), "the user's own");
    EXPECT_EQ(readBytes(folder / "gdi.txt"), "census");

    const ProgramRun replaced =
        runProgram(companionProgram(), {"extract", report, key, folder.string(), "--overwrite"}, scratch.path());
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(readBytes(folder / "PRT.txt"), "new log");
    EXPECT_EQ(filesBelow(folder), (std::set<std::string>{"PRT.txt", "gdi.txt"}));
}

} // namespace

} // namespace prt
