/*
 * Checks CApReportIniDefault::generateDefaultSettings, which fills a CApReportIni with default
 * values. With no client process running, it returns false and leaves the settings as constructed.
 * With several client doubles running, it takes the first process id found and builds the log,
 * diagnostics and further paths from the user's local and roaming folders. The working file paths
 * come from the temporary folder that ScopedTempEnvironment points TMP and TEMP at. The fixture
 * members are built in declaration order, so the folder exists before the environment is pointed
 * at it, and on teardown the environment is restored before the folder goes.
 */
#include "settings/ap_report_ini_default.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/lumocoreutils/text.h"
#include "platform/vosselutils/file_utils.h"
#include "platform/vosselutils/system_utils.h"
#include "settings/settings_test_support.h"
#include "support/client_double.h"
#include "support/scoped_temp_folder.h"

namespace prt {

namespace {

class DefaultSettings : public ::testing::Test {
protected:
    CApReportIni settings_;
    ScopedTempFolder temp_;
    ScopedTempEnvironment environment_{temp_.path()};
};

TEST_F(DefaultSettings, NoClientProcessChangesNothing)
{
    const CApReportIniDefault defaults;
    EXPECT_FALSE(defaults.generateDefaultSettings(settings_));
    // Zero and empty values are what a fresh CApReportIni holds, so they show nothing was written.
    EXPECT_EQ(settings_.getProcessId(), 0u);
    EXPECT_EQ(settings_.getLogDirectory(), L"");
    EXPECT_TRUE(settings_.getAdditionalPrtPaths().empty());
}

TEST_F(DefaultSettings, ComeFromTheFirstClientAndTheUserFolders)
{
    RunningClientDouble first;
    RunningClientDouble second;
    RunningClientDouble third;
    // All three doubles must be visible under the client's process name before defaults are asked
    // for, so the test can tell which one is chosen.
    const auto running = vosselutils::SystemUtils::getProcessIDByName(L"OrmelVossel.exe", false);
    ASSERT_EQ(running.size(), 3u);

    const CApReportIniDefault defaults;
    ASSERT_TRUE(defaults.generateDefaultSettings(settings_));

    const std::wstring local = LumoCoreUtils::toWideString(vosselutils::FileUtils::getUserLocalAppDir());
    const std::wstring roaming = LumoCoreUtils::toWideString(vosselutils::FileUtils::getUserRoamingDir());
    const std::wstring q = L"Ormel\\Merovan\\Vossel\\QSK\\";
    const std::wstring& t = temp_.path();

    // The chosen id is the first one the name lookup returned, not any later one.
    EXPECT_EQ(settings_.getProcessId(), running.front());
    EXPECT_EQ(settings_.getLogDirectory(), local + q + L"Logs\\");
    EXPECT_FALSE(settings_.isDumpFileDisabled());
    EXPECT_TRUE(settings_.isForensicsContactDataEnabled());
    EXPECT_EQ(settings_.getCommentFilePath(), t + L"user-comment.txt");
    EXPECT_EQ(settings_.getMetadataFilePath(), t + L"metadata.txt");
    EXPECT_EQ(settings_.getGdiFilePath(), t + L"gdi.txt");
    EXPECT_EQ(settings_.getDntDumpFilePath(false), t + L"dntcolex.dmp");
    EXPECT_EQ(settings_.getDntDumpFilePath(true), t + L"dntcolex64.dmp");
    // No screenshot path is derived by default, for low and higher indices alike.
    for (int index : {0, 1, 2, 10}) {
        EXPECT_EQ(settings_.getScreenshotFilePath(index), L"");
    }
    EXPECT_EQ(settings_.getExceptionAddress(), 0u);
    EXPECT_EQ(settings_.getExceptionThreadId(), 0u);
    EXPECT_EQ(settings_.getProductMode(), L"default");
    EXPECT_FALSE(settings_.isPrtEncryptionEnabled());
    EXPECT_FALSE(settings_.isDeleteLogsEnabled());
    EXPECT_EQ(settings_.getCertificateName(), L"");

    // The whole map is compared, so any extra or missing named path fails, not only a wrong value.
    const std::map<std::wstring, std::wstring> expected = {
        {L"StrandelCpp", local + q + L"Logs\\StrandelCpp"},
        {L"StrandelCpp/Performance", local + L"StrandelCpp"},
        {L"StrandelCppRoaming", roaming + L"StrandelCPP"},
        {L"Bootstrap", L"C:\\ProgramData\\Ormel Systems\\Ormel Vossel"},
        {L"Diagnostics", local + q + L"Diagnostics\\"},
        {L"Contacts", local + q + L"Contacts"},
        {L"dntcolex", roaming + L"Duntry Connect\\"},
    };
    EXPECT_EQ(settings_.getAdditionalPrtPaths(), expected);
}

} // namespace

} // namespace prt
