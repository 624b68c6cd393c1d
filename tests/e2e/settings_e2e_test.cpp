/*
 * End-to-end tests that run the tool against a written settings file and check what its settings
 * reader logs. SettingsRun narrows the log to the reader's span. settingsLines drops worker-thread
 * messages and starts at "Reading report ini...". readerLines also cuts that span at the first
 * "cmd line : " line. Each test writes the ini with writeIni (or leaves it missing), calls
 * runTool, then reads the log. The last two tests cover a missing settings file, with and without
 * running client doubles.
 */
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/client_double.h"
#include "support/zip_reader.h"
#include "tool_run_fixture.h"

namespace prt {

namespace {

using Messages = std::vector<std::string>;

class SettingsRun : public ToolRunTest {
protected:
    // The lines the reader writes, from its first to the command-line step's first.
    Messages settingsLines()
    {
        return messagesBetween(withoutWorkerMessages(logMessages()), "Reading report ini...", "");
    }

    Messages readerLines()
    {
        Messages lines = settingsLines();
        // rfind with position 0 only matches at the start, so this is a prefix test for the
        // command-line line.
        const auto cmd = std::find_if(lines.begin(), lines.end(),
            [](const std::string& m) { return m.rfind("cmd line : ", 0) == 0; });
        // When no command-line line exists, cmd is end() and the erase removes nothing, so the
        // whole span comes back.
        lines.erase(cmd, lines.end());
        return lines;
    }

    Messages workingFileLines()
    {
        const std::string t = tempText();
        // The five working-file paths under the temporary folder, in the order the reader logs
        // them between the log path and the process ID.
        return {"Comment file: " + t + "user-comment.txt", "Metadata File Path: " + t + "metadata.txt",
            "GDI File Path: " + t + "gdi.txt", "dntcolex.exe Dump File Path: " + t + "dntcolex.dmp",
            "dntcolex64.exe Dump File Path: " + t + "dntcolex64.dmp"};
    }
};

TEST_F(SettingsRun, LogsEverySettingInOrderThenTheCommandLine)
{
    writeIni("[Config]\r\n"
             "LogServerURL=https://logs.example.invalid/upload\r\n"
             "ProblemReportToolOnPrem=1\r\n"
             "AutoUploadPRT=0\r\n"
             "DisableDUMPFile=1\r\n"
             "EnableForensicsContactData=true\r\n"
             "VosselLogDirectory=C:\\Logs\\\r\n"
             "ProcessID=0x1A\r\n"
             "ExceptionAddress=7ffd1234\r\n"
             "ThreadId=2b\r\n"
             "ProductMode=softphone\r\n"
             "ProductName=Ormel Vossel\r\n"
             "LangID=1031\r\n"
             "DeleteLogs=Yes\r\n"
             "EnablePRTEncryption=0\r\n"
             "PrtCertificateName=Support\r\n"
             "[AdditionalPrtPaths]\r\n"
             "Logs=C:\\Logs\r\n");
    runTool(L"/flushed");

    // Each setting is logged under its own label, in a fixed order that the equality check below
    // depends on.
    Messages expected = {
        "Reading report ini...",
        "Initialization file path: " + tempText() + "VosselPRT.ini",
        "Log Server URL: https://logs.example.invalid/upload",
        "ProblemReportToolOnPrem: 1",
        "AutoUploadPRT: 0",
        "DisableCreateDumpFile: 1",
        "EnableForensicsContactData: true",
        "Vossel Log Path: C:\\Logs\\",
    };
    for (const auto& line : workingFileLines()) {
        expected.push_back(line);
    }
    // The logged text is the raw value, sometimes reformatted: ProcessID=0x1A gets a further "0x"
    // prefix, giving "0x0x1A", and DeleteLogs=Yes logs as 1.
    for (const std::string line : {"ProcessID: 0x0x1A", "Exception pointer: 0x7ffd1234",
             "ExceptionThreadID: 0x2b", "ProductMode: softphone", "ProductName: Ormel Vossel",
             "Language ID from VosselPRT.ini: 1031", "Delete Logs: 1", "Enable PRT Encryption: 0",
             "Prt Certificate Name: Support", "Finished reading report ini"}) {
        expected.push_back(line);
    }
    const Messages lines = settingsLines();
    // Strictly greater, so lines[expected.size()] below, the command-line line, exists.
    ASSERT_GT(lines.size(), expected.size());
    EXPECT_EQ(Messages(lines.begin(), lines.begin() + expected.size()), expected);
    // The executable path is narrowed one character at a time, which matches the logged text for
    // ASCII paths.
    EXPECT_EQ(lines[expected.size()], "cmd line : \"" + [] {
        std::wstring exe = testBinaryFolder() + L"VosselPRT.exe";
        return std::string(exe.begin(), exe.end());
    }() + "\" /flushed");
}

// One run's settings text, the lines that must appear among readerLines, and the lines that must
// not.
struct LineCase {
    std::string ini;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

TEST_F(SettingsRun, EachValueIsLoggedAsTheTableSays)
{
    // 300 characters; the matching case expects only the first 255 in the log line.
    const std::string longValue(300, 'v');
    // With no LangID in the settings, the reader logs the user default language ID instead.
    const std::string userLang = "Language ID from user default: " + std::to_string(GetUserDefaultLangID());
    // For example, encryption on with an empty certificate name logs "No certificate name provided
    // by config" and never reaches "Finished reading report ini".
    const std::vector<LineCase> cases = {
        {"[Config]\r\nProcessID=1A\r\n", {"ProcessID: 0x1A", userLang}, {}},
        {"[Config]\r\nDeleteLogs=TRUE\r\nEnablePRTEncryption=on\r\nPrtCertificateName=\r\n",
            {"Delete Logs: 1", "Enable PRT Encryption: 1", "Prt Certificate Name: ",
                "No certificate name provided by config"},
            {"Finished reading report ini", "Read certificate Trust store failed"}},
        {"[Config]\r\nEnablePRTEncryption=1\r\nPrtCertificateName=Nobody Here\r\n"
         "[AdditionalPrtPaths]\r\nLogs=C:\\Logs\r\n",
            {"Prt Certificate Name: Nobody Here", "Read certificate Trust store failed"},
            {"Finished reading report ini", "No certificate name provided by config"}},
        {"[Config]\r\nDeleteLogs=nah\r\nEnablePRTEncryption=no\r\n",
            {"Delete Logs: 0", "Enable PRT Encryption: 0", "Finished reading report ini"}, {}},
        {"[Config]\r\nProductName=" + longValue + "\r\n", {"ProductName: " + longValue.substr(0, 255)}, {}},
    };
    for (const auto& c : cases) {
        writeIni(c.ini);
        // Clearing the log first leaves each case's run alone in it, so a line found comes from
        // this case's settings.
        DeleteFileW((temp() + L"PRT.txt").c_str());
        // Not about dumps: a process named by the settings is left alone.
        runTool(L"/flushed /fulldump 0");
        const Messages lines = readerLines();
        for (const auto& line : c.present) {
            // On failure the message names the line and the settings text that produced it.
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\nfor\n" << c.ini;
        }
        for (const auto& line : c.absent) {
            EXPECT_EQ(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\nfor\n" << c.ini;
        }
    }
}

TEST_F(SettingsRun, MissingFileWithoutClientCancelsTheReport)
{
    const std::wstring output = temp() + L"existing.zip";
    ASSERT_TRUE(writeFileBytes(output, "earlier report"));
    runTool(L"/flushed /file \"" + output + L"\"");

    const Messages lines = logMessages();
    // Even with no file, the reader logs its settings with empty values before it gives up.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Log Server URL: "), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ProcessID: 0x"), lines.end());
    // From the fallback message on, the main thread logs exactly these four lines and nothing
    // else.
    const Messages tail = messagesBetween(withoutWorkerMessages(lines),
        "vossel generated 'VosselPRT.ini' doesn't exist. use default setting by CApReportIniDefault.", "");
    EXPECT_EQ(tail, (Messages{
        "vossel generated 'VosselPRT.ini' doesn't exist. use default setting by CApReportIniDefault.",
        "Fails to get vossel process ID.",
        "Fails to generate default vossel prt ini setting. cancel to generate PRT.",
        "Waiting for system info thread to finish."}));
    // No report was generated, so the output file was not touched.
    EXPECT_EQ(readFileBytes(output), "earlier report");
}

TEST_F(SettingsRun, MissingFileWithClientsRunningUsesDefaultSettings)
{
    // With client doubles running, the default settings can be built and the report goes ahead.
    RunningClientDouble first;
    RunningClientDouble second;
    RunningClientDouble third;
    const std::wstring output = temp() + L"existing.zip";
    ASSERT_TRUE(writeFileBytes(output, "earlier report"));
    runTool(L"/flushed /fulldump 0 /file \"" + output + L"\"");

    const Messages lines = logMessages();
    // The fallback is logged exactly once and no "Fails" line follows.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                  "vossel generated 'VosselPRT.ini' doesn't exist. use default setting by CApReportIniDefault."),
        1);
    EXPECT_FALSE(hasMessageStartingWith(lines, "Fails"));
    // The report went ahead: the earlier file at the output path was replaced by a report.
    const auto report = readZipArchive(output);
    ASSERT_TRUE(report.has_value());
    EXPECT_FALSE(report->empty());
}

} // namespace

} // namespace prt
