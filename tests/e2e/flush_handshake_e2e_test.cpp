/*
 * End-to-end checks of the flush handshake that the tool runs with the client before it reads its
 * settings. Each test makes a client log folder and a settings file that asks for log deletion. It
 * then runs the tool either with no client or with a client double that answers at once, late or
 * never, and records each request it gets. The log lines between the opening message and the
 * server URL line show how the handshake ended.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "support/client_double.h"
#include "tool_run_fixture.h"

namespace prt {

namespace {

using Messages = std::vector<std::string>;

// Logged when the handshake starts; used as the start marker for messagesBetween.
constexpr char kOpening[] = "PRT is not triggered in vossel application, ready to trigger PRT material flush.";

class FlushHandshake : public ToolRunTest {
protected:
    void SetUp() override
    {
        // With DeleteLogs=1 pointing at this folder, the client log survives only if the clean-up
        // never ran.
        logFolder_ = temp() + L"ClientLogs\\";
        ASSERT_TRUE(CreateDirectoryW(logFolder_.c_str(), nullptr));
        ASSERT_TRUE(writeFileBytes(logFolder_ + L"vossel.log", "client log"));
        writeIni("[Config]\r\nDeleteLogs=1\r\nVosselLogDirectory="
            + std::string(logFolder_.begin(), logFolder_.end()) + "\r\n");
    }

    std::wstring recordPath() const { return temp() + L"client-requests.txt"; }

    std::wstring logFolder_;
};

TEST_F(FlushHandshake, NoClientWindowEndsTheRunBeforeAnySettingIsRead)
{
    const std::wstring output = temp() + L"cmdlinePrt.zip";
    ASSERT_TRUE(writeFileBytes(output, "earlier report"));
    // No client double runs, so the tool finds no client window.
    runTool(L"");

    EXPECT_EQ(logMessages(), (Messages{"Reading report ini...",
                                 "Initialization file path: " + tempText() + "VosselPRT.ini", kOpening,
                                 "can't find vossel window handle, exit PRT tool."}));
    // Neither a report nor the clean-up ran.
    EXPECT_EQ(readFileBytes(output), "earlier report");
    EXPECT_TRUE(fileExists(logFolder_ + L"vossel.log"));
}

TEST_F(FlushHandshake, ClientThatAnswersIsAskedOnceAndTheRunGoesOn)
{
    // Once with an immediate answer and once with an answer after a 1500 delay; both must end in a
    // completed flush.
    for (const std::wstring answer : {L"--answer now", L"--answer late --answer-delay 1500"}) {
        DeleteFileW((temp() + L"PRT.txt").c_str());
        DeleteFileW(recordPath().c_str());
        RunningClientDouble client(answer + L" --record \"" + recordPath() + L"\"");
        runTool(L"/fulldump 0");

        const Messages lines = logMessages();
        EXPECT_EQ(messagesBetween(lines, kOpening, "Log Server URL: "),
            (Messages{kOpening, "PRT material flush completes."}))
            << answer.c_str();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Finished reading report ini"), lines.end());
        // Exactly one recorded request line means the tool asked only once.
        EXPECT_EQ(readFileBytes(recordPath()), "flush-request 0 0\r\n");
    }
}

TEST_F(FlushHandshake, ClientThatNeverAnswersTimesOutAndTheRunGoesOn)
{
    // A client that never answers, so the tool's wait must time out.
    RunningClientDouble client(L"--answer never --record \"" + recordPath() + L"\"");
    runTool(L"/fulldump 0");

    const Messages lines = logMessages();
    const Messages handshake = messagesBetween(lines, kOpening, "Log Server URL: ");
    ASSERT_EQ(handshake.size(), 2u);
    // The client made the event first, so opening it left ERROR_ALREADY_EXISTS, and a wait that
    // times out leaves the code as it was.
    EXPECT_EQ(handshake[1], "exception occrus when PRT material flushs , GetLastError=183");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Finished reading report ini"), lines.end());
    EXPECT_TRUE(hasMessageStartingWith(lines, "cmd line : "));
    EXPECT_EQ(readFileBytes(recordPath()), "flush-request 0 0\r\n");
}

} // namespace

} // namespace prt
