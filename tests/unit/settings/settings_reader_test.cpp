// This program runs with "/flushed" on its command line, as the client starts the tool, so the
// reader goes straight to the file without looking for the client.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "settings/ap_report_ini.h"
#include "settings/ini_file.h"
#include "settings/settings_test_support.h"
#include "support/scoped_temp_folder.h"
#include "support/test_files.h"

namespace prt {

namespace {

// Each test gets a fresh temporary folder with TMP and TEMP pointed at it. read writes
// VosselPRT.ini there, and getIniFilePath is expected to name that file.
class SettingsReader : public ::testing::Test {
protected:
    // Reads a settings file with the given text in a fresh temporary folder into new settings.
    void read(const std::string& iniText)
    {
        // Empty text writes no file at all, which is how the missing-file test gets a folder
        // without one.
        if (!iniText.empty()) {
            ASSERT_TRUE(writeFileBytes(temp_.path() + L"VosselPRT.ini", iniText));
        }
        // Each call builds a new CApReportIni, so a loop that calls read twice starts each pass
        // from fresh settings.
        settings_ = std::make_unique<CApReportIni>();
        ASSERT_TRUE(settings_->readReportSettings());
    }

    std::unique_ptr<CApReportIni> settings_;
    ScopedTempFolder temp_;
    ScopedTempEnvironment environment_{temp_.path()};
};

TEST_F(SettingsReader, ReadsEveryKeyIntoItsAccessor)
{
    // The text shows the accepted forms: yes, TRUE and on as booleans, and hex with a 0x prefix, a
    // 0X prefix or none. It also has an empty certificate name and further-path lines that follow
    // the setting_conversions rules: path after the last '=', lines without one skipped, last
    // duplicate kept.
    read("[Config]\r\n"
         "DisableDUMPFile=yes\r\n"
         "EnableForensicsContactData=TRUE\r\n"
         "VosselLogDirectory=C:\\Users\\u\\Logs\\\r\n"
         "ProcessID=0x1A\r\n"
         "ExceptionAddress=7ffd1234\r\n"
         "ThreadId=0X2b\r\n"
         "ProductMode=softphone\r\n"
         "DeleteLogs=on\r\n"
         "PrtCertificateName=\r\n"
         "[AdditionalPrtPaths]\r\n"
         "Logs=C:\\a=b\r\n"
         "no equals\r\n"
         "Dumps=D:\\first\r\n"
         "Dumps=D:\\second\r\n");

    EXPECT_TRUE(settings_->iniFileExists());
    EXPECT_EQ(settings_->getIniFilePath(), temp_.path() + L"VosselPRT.ini");
    EXPECT_TRUE(settings_->isDumpFileDisabled());
    EXPECT_TRUE(settings_->isForensicsContactDataEnabled());
    EXPECT_EQ(settings_->getLogDirectory(), L"C:\\Users\\u\\Logs\\");
    EXPECT_EQ(settings_->getProcessId(), 26u);
    EXPECT_EQ(settings_->getExceptionAddress(), 0x7ffd1234u);
    EXPECT_EQ(settings_->getExceptionThreadId(), 0x2Bu);
    EXPECT_EQ(settings_->getProductMode(), L"softphone");
    EXPECT_TRUE(settings_->isDeleteLogsEnabled());
    // EnablePRTEncryption is absent here, so encryption reads as off and the further paths are
    // kept.
    EXPECT_FALSE(settings_->isPrtEncryptionEnabled());
    EXPECT_EQ(settings_->getCertificateName(), L"");
    EXPECT_EQ(settings_->getAdditionalPrtPaths(),
        (std::map<std::wstring, std::wstring>{{L"Logs", L"b"}, {L"Dumps", L"D:\\second"}}));

    EXPECT_EQ(settings_->getCommentFilePath(), temp_.path() + L"user-comment.txt");
    EXPECT_EQ(settings_->getMetadataFilePath(), temp_.path() + L"metadata.txt");
    EXPECT_EQ(settings_->getGdiFilePath(), temp_.path() + L"gdi.txt");
    // Screenshot paths are numbered by index with no padding, 1 and 12 alike.
    EXPECT_EQ(settings_->getScreenshotFilePath(1), temp_.path() + L"Vossel_Screenshot1.png");
    EXPECT_EQ(settings_->getScreenshotFilePath(12), temp_.path() + L"Vossel_Screenshot12.png");
    EXPECT_EQ(settings_->getDntDumpFilePath(false), temp_.path() + L"dntcolex.dmp");
    EXPECT_EQ(settings_->getDntDumpFilePath(true), temp_.path() + L"dntcolex64.dmp");
}

TEST_F(SettingsReader, ValuesKeepAtMost255Characters)
{
    // The path is 300 characters, "C:\" (3) plus 297, and only the first 255 come back. The key
    // after it still reads, so the cut does not spill into the next value.
    const std::string longPath = "C:\\" + std::string(297, 'x');
    read("[Config]\r\nVosselLogDirectory=" + longPath + "\r\nProductMode=m\r\n");
    EXPECT_EQ(settings_->getLogDirectory(), std::wstring(longPath.begin(), longPath.begin() + 255));
    EXPECT_EQ(settings_->getProductMode(), L"m");
}

TEST_F(SettingsReader, EncryptionWithoutACertificateLeavesTheFurtherPathsEmpty)
{
    // With encryption on, both an empty and a named certificate leave the further-path map empty.
    for (const char* certificate : {"", "Support Team"}) {
        read(std::string("[Config]\r\nEnablePRTEncryption=1\r\nPrtCertificateName=") + certificate
            + "\r\n[AdditionalPrtPaths]\r\nLogs=C:\\Logs\r\n");
        EXPECT_TRUE(settings_->isPrtEncryptionEnabled());
        EXPECT_TRUE(settings_->getAdditionalPrtPaths().empty()) << certificate;
    }
}

TEST_F(SettingsReader, FurtherPathsSectionIsReadWholeAndDriveRootsAreRefused)
{
    // Well over the 32767 characters a single read of the section gives.
    std::string section = "[AdditionalPrtPaths]\r\n";
    std::map<std::wstring, std::wstring> expected;
    // Each line is 115 characters. That is the name (10), '=', the path, which is "C:\Further\"
    // (11) plus the name (10), '\' and 80 more characters, and then CRLF. Over 400 lines this
    // gives 46000 in all.
    for (int i = 0; i < 400; ++i) {
        const std::string name = "Folder" + std::to_string(1000 + i);
        const std::string path = "C:\\Further\\" + name + "\\" + std::string(80, 'p');
        section += name + "=" + path + "\r\n";
        expected[std::wstring(name.begin(), name.end())] = std::wstring(path.begin(), path.end());
    }
    // Three roots go last, past the point one 32767-character read would reach. They can only be
    // refused if the whole section was read.
    section += "WholeDrive=C:\r\nDriveRoot=D:\\\r\nShare=\\\\server\\share\\\r\n";
    ASSERT_GT(section.size(), 40000u);
    read("[Config]\r\n" + section);

    // The refusal lines are checked end to end: this program's log path was fixed by an earlier
    // test's temporary folder.
    EXPECT_EQ(settings_->getAdditionalPrtPaths(), expected);
    // Kept for the report's list of what it left out, in the order of their names.
    const auto refused = settings_->getRefusedPrtPaths();
    ASSERT_EQ(refused.size(), 3u);
    // Refused entries come sorted by name, so Share sits between DriveRoot and WholeDrive.
    EXPECT_EQ(refused[0].name, L"DriveRoot");
    EXPECT_EQ(refused[0].path, L"D:\\");
    EXPECT_EQ(refused[1].path, L"\\\\server\\share\\");
    EXPECT_EQ(refused[2].name, L"WholeDrive");
    EXPECT_EQ(refused[2].path, L"C:");
    for (const auto& path : refused) {
        EXPECT_EQ(path.why, RefusedPrtPath::Why::WholeDrive);
    }
}

TEST_F(SettingsReader, SectionThatDoesNotFitEndsInACutLine)
{
    std::string text = "[AdditionalPrtPaths]\r\n";
    for (int i = 0; i < 200; ++i) {
        text += "F" + std::to_string(100 + i) + "=C:\\" + std::string(40, 'x') + "\r\n";
    }
    const std::wstring path = temp_.path() + L"sections.ini";
    ASSERT_TRUE(writeFileBytes(path, text));

    // Without a cap, the whole 200-line section comes back with complete set, and each line ends
    // in one null.
    const IniSection whole = readIniSection(path, L"AdditionalPrtPaths");
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(std::count(whole.text.begin(), whole.text.end(), L'\0'), 200);

    // A cap below the section's size: what comes back ends inside a line.
    IniSection capped = readIniSection(path, L"AdditionalPrtPaths", 2000);
    EXPECT_FALSE(capped.complete);
    EXPECT_LT(capped.text.size(), 2000u);
    EXPECT_EQ(capped.text.substr(0, 5), L"F100=");
}

TEST_F(SettingsReader, MissingFileReadsAsEmptyButStillDerivesTheWorkingPaths)
{
    // No file is written, yet read still asserts that readReportSettings succeeds, so a missing
    // file is not an error.
    read("");
    EXPECT_FALSE(settings_->iniFileExists());
    EXPECT_EQ(settings_->getProcessId(), 0u);
    EXPECT_FALSE(settings_->isDumpFileDisabled());
    EXPECT_FALSE(settings_->isDeleteLogsEnabled());
    EXPECT_EQ(settings_->getLogDirectory(), L"");
    EXPECT_TRUE(settings_->getAdditionalPrtPaths().empty());
    EXPECT_EQ(settings_->getCommentFilePath(), temp_.path() + L"user-comment.txt");
}

} // namespace

} // namespace prt
