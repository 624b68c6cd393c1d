/*
 * Smoke tests that start the tool in a scoped temporary folder and check its exit code and
 * PRT.txt. A held named mutex makes it log only the single-instance line and exit 0. An ordinary
 * start leaves a log without that line, and a missing temporary folder still exits 0.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/scoped_handle.h"
#include "support/scoped_temp_folder.h"
#include "support/test_files.h"
#include "support/tool_runner.h"

namespace prt {

namespace {

TEST(Spine, SecondInstanceWritesItsOneLineAndExitsZero)
{
    ScopedTempFolder temp;
    // This test process stands in for the instance that is already running.
    ScopedKernelHandle held(CreateMutexW(nullptr, FALSE, L"Local\\OrmelVossel-PRTMutex"));
    ASSERT_TRUE(held.isValid());

    EXPECT_EQ(runTool(L"/file out.zip", temp.path()), 0u);

    const auto log = readFileBytes(temp.path() + L"PRT.txt");
    ASSERT_TRUE(log);
    ASSERT_GT(log->size(), 2u);
    // The line without its trailing CRLF must have the log-line shape.
    EXPECT_TRUE(hasLogLineShape(log->substr(0, log->size() - 2)));
    // The message text starts at offset 26, after the line's prefix.
    EXPECT_EQ(log->substr(26), "only single instance is allowned.\r\n");
}

TEST(Spine, OrdinaryStartExitsZeroAndLeavesItsLog)
{
    ScopedTempFolder temp;
    EXPECT_EQ(runTool(L"/summary hello", temp.path()), 0u);

    const auto messages = readLogMessages(temp.path() + L"PRT.txt");
    ASSERT_FALSE(messages.empty());
    for (const auto& message : messages) {
        EXPECT_NE(message, "only single instance is allowned.");
    }
}

TEST(Spine, TemporaryFolderThatCannotBeWrittenStillExitsZero)
{
    ScopedTempFolder temp;
    // This folder is never created, so the tool has nowhere to write.
    const std::wstring missing = temp.path() + L"gone\\";
    EXPECT_EQ(runTool(L"", missing), 0u);
    // The tool exits 0 without creating the missing folder.
    EXPECT_FALSE(fileExists(missing));
}

} // namespace

} // namespace prt
