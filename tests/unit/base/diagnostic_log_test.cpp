/*
 * Checks the diagnostic log's timestamp format and how appendLogLine turns a wide message into one
 * bracketed, CR LF-ended byte line and appends it. It also checks that a folder that does not
 * exist is skipped and that two threads writing at once leave only whole lines. A ScopedLogSink is
 * shown to divert writeLogLine and writeErrorLogLine output away from the log file while it lives,
 * with an inner sink hiding an outer one. Tests read results back with readFileBytes and
 * readLogMessages and check the prefix with hasLogLineShape.
 */
#include "base/diagnostic_log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/scoped_temp_folder.h"
#include "support/test_files.h"
#include "support/test_time.h"

namespace prt {

namespace {

TEST(DiagnosticLogTimestamp, PadsEveryFieldToItsWidth)
{
    // The year takes four digits, and month, day, hour, minute and second take two each.
    // Milliseconds take three after a comma, so 42 ms becomes 042.
    EXPECT_EQ(formatLogTimestamp(makeSystemTime(2024, 3, 7, 9, 5, 2, 42)), L"2024-03-07 09:05:02,042");
    EXPECT_EQ(formatLogTimestamp(makeSystemTime(1999, 12, 31, 23, 59, 59, 999)), L"1999-12-31 23:59:59,999");
    EXPECT_EQ(formatLogTimestamp(makeSystemTime(2026, 1, 1, 0, 0, 0, 0)), L"2026-01-01 00:00:00,000");
}

TEST(DiagnosticLogTimestamp, CurrentTimeHasTheLogShape)
{
    const std::wstring now = formatLogTimestamp();
    // Four year digits, five two-digit fields, three millisecond digits and six separators give 23
    // characters.
    ASSERT_EQ(now.size(), 23u);
    // The timestamp is plain ASCII, so copying each wide character into a char keeps it intact
    // before the bracketed prefix is checked.
    EXPECT_TRUE(hasLogLineShape("[" + std::string(now.begin(), now.end()) + "] "));
}

struct EncodingCase {
    std::wstring message;
    std::string bytes;
};

TEST(DiagnosticLogFile, WritesBracketedTimestampMessageAndCrLf)
{
    // Each case pairs a message with the bytes expected after the prefix. Characters up to U+00FF
    // become single bytes and higher ones become '?'. Every CR or LF becomes a space, so an
    // embedded newline cannot start what looks like a second log line.
    const std::vector<EncodingCase> cases = {
        {L"", ""},
        {L"Reading report ini...", "Reading report ini..."},
        {L"caf\u00e9 \u00ff\u0001", "caf\xe9 \xff\x01"},
        {L"over \u0100 and \u20ac", "over ? and ?"},
        {L"x\n[2030-01-01 00:00:00,000] PRT material flush completes.",
            "x [2030-01-01 00:00:00,000] PRT material flush completes."},
        {L"\r\na\rb\n\n", "  a b  "},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case keeps each file to the single line written here.
        ScopedTempFolder folder;
        const std::wstring path = folder.path() + L"PRT.txt";
        appendLogLine(path, c.message);

        const auto bytes = readFileBytes(path);
        ASSERT_TRUE(bytes);
        // The line holds one bracket, 23 timestamp characters, a closing bracket and space, the
        // message bytes and CR LF; for "Reading report ini..." that is 1+23+2+21+2 = 49.
        ASSERT_EQ(bytes->size(), 1 + 23 + 2 + c.bytes.size() + 2);
        EXPECT_TRUE(hasLogLineShape(bytes->substr(0, bytes->size() - 2)));
        // Offset 26 skips the bracketed timestamp and its trailing space.
        EXPECT_EQ(bytes->substr(26), c.bytes + "\r\n");
    }
}

TEST(DiagnosticLogFile, AppendsToWhatTheFileHolds)
{
    ScopedTempFolder folder;
    const std::wstring path = folder.path() + L"PRT.txt";
    // The earlier content must survive, which shows the file is opened for append rather than
    // truncated.
    ASSERT_TRUE(writeFileBytes(path, "line of an earlier run\r\n"));
    appendLogLine(path, L"first");
    appendLogLine(path, L"second");
    EXPECT_EQ(readLogMessages(path),
        (std::vector<std::string>{"line of an earlier run", "first", "second"}));
}

TEST(DiagnosticLogFile, FolderThatCannotBeWrittenIsSilentlySkipped)
{
    ScopedTempFolder folder;
    // The subfolder is never created, so the open fails and appendLogLine must return without
    // throwing or creating the file.
    const std::wstring path = folder.path() + L"missing\\PRT.txt";
    appendLogLine(path, L"dropped");
    EXPECT_FALSE(fileExists(path));
    // The caller carries on and a later writable log still works.
    appendLogLine(folder.path() + L"PRT.txt", L"kept");
    EXPECT_EQ(readLogMessages(folder.path() + L"PRT.txt"), std::vector<std::string>{"kept"});
}

TEST(DiagnosticLogFile, ConcurrentWritersLeaveOnlyWholeLines)
{
    ScopedTempFolder folder;
    const std::wstring path = folder.path() + L"PRT.txt";
    // Hundreds of lines of different lengths from each thread make interleaving likely, so a torn
    // or mixed line would show up.
    constexpr int kLines = 300;
    const std::wstring mainText(200, L'm');
    const std::wstring workerText(150, L'w');

    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i) {
            appendLogLine(path, workerText);
        }
    });
    for (int i = 0; i < kLines; ++i) {
        appendLogLine(path, mainText);
    }
    worker.join();

    const auto bytes = readFileBytes(path);
    ASSERT_TRUE(bytes);
    int mainLines = 0;
    int workerLines = 0;
    size_t start = 0;
    // Each line must carry the timestamp prefix and exactly one of the two messages, and the final
    // counts prove that no line was lost.
    while (start < bytes->size()) {
        const size_t end = bytes->find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "the file ends inside a line";
        const std::string line = bytes->substr(start, end - start);
        ASSERT_TRUE(hasLogLineShape(line)) << line;
        const std::string message = line.substr(26);
        if (message == std::string(mainText.begin(), mainText.end())) {
            ++mainLines;
        } else if (message == std::string(workerText.begin(), workerText.end())) {
            ++workerLines;
        } else {
            FAIL() << "torn line: " << line;
        }
        start = end + 2;
    }
    EXPECT_EQ(mainLines, kLines);
    EXPECT_EQ(workerLines, kLines);
}

} // namespace

namespace {

// A sink takes the lines the code writes, as they were given, and the log file none of them; the
// sink before it, or the file, has them again once it goes.
TEST(DiagnosticLogSink, TakesEveryLineWhileSetAndGivesTheLogBackAfterwards)
{
    // This is the program's real log file, so the checks count lines relative to whatever it
    // already holds.
    const std::wstring path = getLogFilePath();
    const auto fileLines = [&] { return readLogMessages(path).size(); };
    const size_t before = fileLines();
    std::vector<std::wstring> outer;
    std::vector<std::wstring> inner;
    {
        // The sink receives the message as passed, without timestamp, character conversion or
        // line-end replacement.
        ScopedLogSink outerSink([&](std::wstring_view line) { outer.emplace_back(line); });
        writeLogLine(L"to the outer sink");
        {
            // While the inner sink lives it takes lines instead of the outer one; when it goes,
            // the outer sink takes lines again.
            ScopedLogSink innerSink([&](std::wstring_view line) { inner.emplace_back(line); });
            writeLogLine(L"to the inner sink\r\nwith its line end as given");
        }
        writeLogLine(L"to the outer sink again");
    }
    EXPECT_EQ(outer, (std::vector<std::wstring>{L"to the outer sink", L"to the outer sink again"}));
    EXPECT_EQ(inner, (std::vector<std::wstring>{L"to the inner sink\r\nwith its line end as given"}));
    EXPECT_EQ(fileLines(), before);
    writeLogLine(L"to the file");
    ASSERT_EQ(fileLines(), before + 1);
    EXPECT_EQ(readLogMessages(path).back(), "to the file");
}

// Every failed call's line ends the same way, its code in decimal whatever its type.
TEST(DiagnosticLogSink, ErrorLinesEndWithTheCodeInDecimal)
{
    std::vector<std::wstring> lines;
    ScopedLogSink sink([&](std::wstring_view line) { lines.emplace_back(line); });
    writeErrorLogLine(L"Failed to delete file", ERROR_SHARING_VIOLATION);
    writeErrorLogLine(L"Failed to write the central directory to the zip stream", -1);
    // The largest DWORD prints as 4294967295 while -1 keeps its sign, so each code is written in
    // its own type's decimal form.
    const DWORD largest = 0xFFFFFFFF;
    writeErrorLogLine(L"No files found in log folder", largest);
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"Failed to delete file. Error: 32",
                         L"Failed to write the central directory to the zip stream. Error: -1",
                         L"No files found in log folder. Error: 4294967295"}));
}

} // namespace

} // namespace prt
