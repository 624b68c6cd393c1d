/*
 * Checks that saveReportArchive and moveReportFile never replace an earlier report with a partial
 * one. ScopedWriteLimit caps how many bytes file writes may take, acting as a disk that fills up,
 * and the log lines written during each case are read back to count the failed-write message. A
 * save that fails leaves no temporary file, keeps the earlier report at the output path and, when
 * encrypted, leaves the .enc and .esk files behind; a save with room reaches the output. An
 * archive that was never finished is not saved at all.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "archive/zip_archive.h"
#include "base/diagnostic_log.h"
#include "base/file_write.h"
#include "settings/certificate_base64.h"
#include "crypto/report_saving.h"
#include "settings/ap_report_ini.h"
#include "support/scoped_temp_folder.h"
#include "support/test_certificate.h"
#include "support/test_files.h"
#include "support/zip_reader.h"

namespace prt {

namespace {

using Messages = std::vector<std::string>;

// Settings with encryption on or off, and the certificate an encrypting run found.
class EncryptionSetting : public CApReportIni {
public:
    explicit EncryptionSetting(bool on, const std::string& certificate = "")
    {
        values().prtEncryptionEnabled = on;
        values().encryptionCertificate = certificate;
    }
};

const std::wstring kArchiveFileName = L"Vossel-Win-0-20240131_235959-Windows.zip";

// Truncates each wide character to one byte, so only ASCII text comes through unchanged.
std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The disk takes only so many bytes of the report; lifted again however the test ends.
class ScopedWriteLimit {
public:
    // limitFileWritesForTesting with nullopt lifts the limit, which the destructor does even when
    // an ASSERT ends the test early.
    explicit ScopedWriteLimit(std::optional<std::uint64_t> bytes) { limitFileWritesForTesting(bytes); }
    ~ScopedWriteLimit() { limitFileWritesForTesting(std::nullopt); }
};

class ReportSaving : public ::testing::Test {
protected:
    static void SetUpTestSuite() { certificate_ = new TestCertificate(makeTestCertificate("Vossel PRT Unit Saving")); }
    static void TearDownTestSuite() { delete certificate_; }

    static TestCertificate* certificate_;
    ScopedTempFolder temp_;
};
TestCertificate* ReportSaving::certificate_ = nullptr;

TEST_F(ReportSaving, ADiskThatFillsUpLeavesNoReportAndKeepsTheEarlierOne)
{
    // Random bytes do not compress: the archive is a little over 3 MiB.
    std::string dump(3 * 1024 * 1024, '\0');
    // A fixed seed gives the same bytes on every run, so the archive size and the point where the
    // limit strikes repeat.
    std::mt19937 random(3);
    std::generate(dump.begin(), dump.end(), [&] { return static_cast<char>(random()); });

    struct Case {
        const char* what;
        bool encrypted;
        std::optional<std::uint64_t> bytesLeft;
    };
    // bytesLeft 0 fails the first write, 1 MiB and 2 MiB fail part-way through the archive of a
    // little over 3 MiB, and nullopt sets no limit.
    const std::vector<Case> cases = {
        {"plain, full at once", false, 0},
        {"plain, full part-way", false, 1024 * 1024},
        {"encrypted, full at once", true, 0},
        {"encrypted, full part-way", true, 2 * 1024 * 1024},
        {"plain, room enough", false, std::nullopt},
        {"encrypted, room enough", true, std::nullopt},
    };
    for (const auto& c : cases) {
        const EncryptionSetting settings(c.encrypted,
            c.encrypted ? encodeCertificateBase64(reinterpret_cast<const unsigned char*>(certificate_->der.data()),
                              static_cast<unsigned long>(certificate_->der.size()))
                        : "");
        const std::wstring output = temp_.path() + L"report.zip";
        // Stands for the report of an earlier run, which a failed save must leave untouched.
        ASSERT_TRUE(writeFileBytes(output, "earlier report"));
        // The log is shared by all cases, so the lines present before this case are counted and
        // only the lines it adds are checked below.
        const size_t linesBefore = readLogMessages(getLogFilePath()).size();

        CZipArchive archive;
        EXPECT_TRUE(archive.beginArchive());
        static_cast<void>(archive.addMemoryToArchive(dump.data(), static_cast<std::uint32_t>(dump.size()), L"fulldump.dmp", L""));
        archive.finishArchive();
        std::wstring temporary;
        {
            // The limit holds only for the save; the move below runs without it.
            ScopedWriteLimit limit(c.bytesLeft);
            temporary = saveReportArchive(archive, kArchiveFileName, settings).path;
        }
        // Even a failed save gives back the temporary path, which the failed-write message names.
        const bool reachedOutput = moveReportFile(temporary, output);

        const std::wstring saved = temporary;
        const Messages all = readLogMessages(getLogFilePath());
        const Messages lines(all.begin() + static_cast<long>(linesBefore), all.end());
        // 112 is the Windows disk-full error code, the failure the write limit produces.
        const std::string failedWrite = "Failed to write the report file " + narrow(saved) + ". Error: 112";
        // Whether the move succeeded or the save failed, no temporary file may remain.
        EXPECT_FALSE(fileExists(saved)) << c.what;
        // With room enough, the encrypted case must also leave no .enc beside the temporary path,
        // and no case may log a failed write.
        if (!c.bytesLeft) {
            EXPECT_TRUE(reachedOutput) << c.what;
            const auto entries = readZipArchive(output);
            ASSERT_TRUE(entries.has_value()) << c.what;
            EXPECT_EQ(entries->size(), c.encrypted ? 2u : 1u) << c.what;
            EXPECT_FALSE(fileExists(saved + L".enc")) << c.what;
            EXPECT_EQ(std::count(lines.begin(), lines.end(), failedWrite), 0) << c.what;
            continue;
        }
        EXPECT_FALSE(reachedOutput) << c.what;
        EXPECT_EQ(readFileBytes(output), "earlier report") << c.what;
        // Exactly one failed-write message per failing save, naming the temporary path.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), failedWrite), 1) << c.what;
        if (c.encrypted) {
            // The two encrypted files are all that is left of the report: they stay.
            EXPECT_TRUE(fileExists(saved + L".enc")) << c.what;
            EXPECT_TRUE(fileExists(saved + L".esk")) << c.what;
            EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed to write encrypt files to zip file"), lines.end());
            // Removed so the next case starts without them.
            DeleteFileW((saved + L".enc").c_str());
            DeleteFileW((saved + L".esk").c_str());
        }
    }
}

TEST_F(ReportSaving, AnArchiveThatWasNeverFinishedIsNotSaved)
{
    const EncryptionSetting settings(false);
    const std::wstring output = temp_.path() + L"report.zip";
    ASSERT_TRUE(writeFileBytes(output, "earlier report"));

    CZipArchive archive;
    EXPECT_TRUE(archive.beginArchive());
    static_cast<void>(archive.addMemoryToArchive("half", 4, L"half.txt", L""));
    // The collection stopped here: the archive has no end.
    const std::wstring temporary = saveReportArchive(archive, kArchiveFileName, settings).path;
    const bool reachedOutput = moveReportFile(temporary, output);

    EXPECT_FALSE(fileExists(temporary));
    EXPECT_EQ(readFileBytes(output), "earlier report");
    EXPECT_FALSE(reachedOutput);
    // Finished only after the checks, so the save saw an archive without its end.
    archive.finishArchive();
}

} // namespace

} // namespace prt
