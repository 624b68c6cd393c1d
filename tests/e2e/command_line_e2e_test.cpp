/*
 * End-to-end tests of how the tool reads its command line. They cover whether /overwrite lets an
 * existing output be replaced, the default path used for an empty /file value, a folder given as
 * the output, a stray word, and /flushed found inside another option's value. CommandLineRun
 * writes a test-mode settings file before each test. Its helpers make an existing output whose
 * path holds a space and build the log line that a refused output produces.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "tool_run_fixture.h"

namespace prt {

namespace {

using Messages = std::vector<std::string>;

class CommandLineRun : public ToolRunTest {
protected:
    void SetUp() override { writeIni("[Config]\r\nProductMode=test\r\n"); }

    std::wstring existingOutput()
    {
        // The space in the name makes the tests quote the path, as a real command line must.
        const std::wstring path = temp() + L"out put.zip";
        EXPECT_TRUE(writeFileBytes(path, "earlier report"));
        return path;
    }

    std::string refusedLine(const std::wstring& path)
    {
        // Each wide character is narrowed by a plain cast, so the line matches the tool's only for
        // ASCII paths.
        return "output file[" + std::string(path.begin(), path.end()) + "] exists, fails to delete. exit application.";
    }
};

TEST_F(CommandLineRun, OverwriteDecidesAboutAnExistingOutputFile)
{
    struct Case {
        std::wstring overwrite;
        bool kept;
    };
    // "/Overwrite 0" is another option: names are matched exactly.
    const std::vector<Case> cases = {
        {L"", false}, {L"/overwrite 1", false}, {L"/overwrite", false}, {L"/overwrite 0", true},
        {L"/Overwrite 0", false},
    };
    for (const auto& c : cases) {
        // Removing the previous diagnostic log keeps the search for the refusal to this case's
        // run.
        DeleteFileW((temp() + L"PRT.txt").c_str());
        const std::wstring output = existingOutput();
        runTool(L"/flushed /file \"" + output + L"\" " + c.overwrite);

        const Messages lines = logMessages();
        const bool refused = std::find(lines.begin(), lines.end(), refusedLine(output)) != lines.end();
        EXPECT_EQ(refused, c.kept) << c.overwrite.c_str();
        // A kept file still holds its earlier bytes; in every other case the run replaced it.
        EXPECT_EQ(readFileBytes(output) == "earlier report", c.kept) << c.overwrite.c_str();
    }
}

TEST_F(CommandLineRun, EmptyFileValueFallsBackToTheDefaultReportPath)
{
    const std::wstring defaultOutput = temp() + L"cmdlinePrt.zip";
    ASSERT_TRUE(writeFileBytes(defaultOutput, "earlier report"));
    // With /overwrite 0 the existing default file is refused, which shows that the empty value
    // became cmdlinePrt.zip in the temporary folder.
    runTool(L"/flushed /file \"\" /overwrite 0");
    const Messages lines = logMessages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), refusedLine(defaultOutput)), lines.end());
}

TEST_F(CommandLineRun, OutputPathThatIsAFolderStopsTheRun)
{
    const std::wstring folder = temp() + L"reports";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    runTool(L"/flushed /file \"" + folder + L"\"");
    const Messages lines = logMessages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), refusedLine(folder)), lines.end());
    // The refused folder itself is not removed.
    EXPECT_NE(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(CommandLineRun, StrayWordMakesNoReportAndShowsUsage)
{
    const std::wstring report = existingOutput();
    runTool(L"/flushed /file \"" + report + L"\" stray");

    EXPECT_NE(output().find("Usage: VosselPRT.exe"), std::string::npos) << output();
    const Messages lines = withoutWorkerMessages(logMessages());
    ASSERT_GE(lines.size(), 2u);
    // The command line is the last thing logged before the wait for the system-information
    // worker: nothing about the failure, and no report.
    EXPECT_EQ(lines[lines.size() - 2].rfind("cmd line : ", 0), 0u) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "Waiting for system info thread to finish.");
    // The existing output keeps its earlier bytes.
    EXPECT_EQ(readFileBytes(report), "earlier report");
}

TEST_F(CommandLineRun, FlushedInsideAnotherValueStillCounts)
{
    // No client runs: a handshake would end the run at once.
    runTool(L"/comments \"see /flushed there\"");
    const Messages lines = logMessages();
    // The run reaching its settings without the not-triggered message shows that /flushed inside
    // the quoted comment was taken as the switch.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Finished reading report ini"), lines.end());
    EXPECT_FALSE(hasMessageStartingWith(lines, "PRT is not triggered"));
}

} // namespace

} // namespace prt
