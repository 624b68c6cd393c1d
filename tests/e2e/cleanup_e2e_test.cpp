/*
 * End-to-end tests of how a run of the tool cleans up after itself: which working files it removes
 * from the temporary folder, which client logs it deletes when DeleteLogs is set, and which
 * outputs and logs it must leave alone. The CleanUp fixture seeds a client log folder and a set of
 * working files, and writeSettings points the settings file at that folder. Each test then runs
 * the tool and checks the folders, using the sorted name lists from filesIn, and the lines of the
 * diagnostic log. sameSizeAndCrc builds a rewrite of a log with the same size and CRC-32, so a
 * test can check that the run still notices the change.
 */
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/console/closing_line.h"
#include "base/scoped_handle.h"
#include "tool_run_fixture.h"

#include <zlib.h>

namespace prt {

namespace {

using Messages = std::vector<std::string>;

// Names of the files in folder that match pattern ("*" for all).
std::vector<std::wstring> filesIn(const std::wstring& folder, const std::wstring& pattern = L"*")
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry = {};
    // folder must end in a backslash, because the pattern is appended to it as it stands. An
    // unmatched pattern or a missing folder gives an empty list, and the names are sorted so tests
    // can compare whole lists.
    HANDLE search = FindFirstFileW((folder + pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        // Sub-folders, including the "." and ".." entries, are left out, so only files are
        // compared.
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            names.push_back(entry.cFileName);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Other bytes of the same size and the same CRC-32: the first byte changed and the next four
// chosen to make up for it, as the checksum's linearity allows.
std::string sameSizeAndCrc(std::string bytes)
{
    // This is the reflected CRC-32 polynomial. forward runs one byte through the register bit by
    // bit, as CRC-32 does without a table and without the final inversion.
    constexpr std::uint32_t kPolynomial = 0xEDB88320u;
    const auto forward = [&](std::uint32_t state, unsigned char byte) {
        state ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            state = (state & 1u) ? (state >> 1) ^ kPolynomial : state >> 1;
        }
        return state;
    };
    // backward undoes single shift steps. A forward step that XORs in the polynomial always leaves
    // the top bit set, because the shift cleared it and the polynomial's top bit is 1; a plain
    // shift always leaves it clear. So the top bit tells which step was taken, and the shifted-out
    // low bit is restored as 1 or 0.
    const auto backward = [&](std::uint32_t state, int bits) {
        for (int bit = 0; bit < bits; ++bit) {
            state = (state & 0x80000000u) ? ((state ^ kPolynomial) << 1) | 1u : state << 1;
        }
        return state;
    };
    // target is the register after the original bytes. Equal registers mean equal final CRC-32
    // values, since both get the same final inversion.
    std::uint32_t target = 0xFFFFFFFFu;
    for (const char c : bytes) {
        target = forward(target, static_cast<unsigned char>(c));
    }
    // Flipping bit 0x20 of the first byte guarantees that the result differs from the input.
    bytes[0] = static_cast<char>(bytes[0] ^ 0x20);
    const std::uint32_t afterFirst = forward(0xFFFFFFFFu, static_cast<unsigned char>(bytes[0]));
    // Walking the tail from the last byte back to byte 5 gives the register that must hold just
    // before byte 5 for the whole run to end at target. Each step undoes eight shifts and then the
    // XOR of that byte. The input needs at least five bytes.
    std::uint32_t beforeRest = target;
    for (std::size_t i = bytes.size(); i-- > 5;) {
        beforeRest = backward(beforeRest, 8) ^ static_cast<unsigned char>(bytes[i]);
    }
    // Four bytes fed through the register amount to XORing one little-endian word into it and
    // shifting 32 times. So undoing 32 shifts from beforeRest and XORing out afterFirst leaves
    // exactly the word for bytes 1 to 4, written low byte first.
    const std::uint32_t four = backward(beforeRest, 32) ^ afterFirst;
    for (int k = 0; k < 4; ++k) {
        bytes[1 + k] = static_cast<char>((four >> (8 * k)) & 0xFFu);
    }
    return bytes;
}

// Each test starts with three client logs in a ClientLogs folder under the temporary folder and
// working files beside them. Tests choose DeleteLogs through writeSettings before they run the
// tool.
class CleanUp : public ToolRunTest {
protected:
    void SetUp() override
    {
        logs_ = temp() + L"ClientLogs\\";
        for (const wchar_t* name : {L"vossel.log", L"vossel.log.1", L"vossel_ui.log"}) {
            ScopedClientProfile::put(logs_ + name, asciiText(name));
        }
        // The working files that other stages leave in the temporary folder; the numbered
        // screenshots are the client's and stay.
        for (const wchar_t* name : {L"gdi.txt", L"dntcolex.dmp", L"dntcolex64.dmp", L"Vossel_Screenshot",
                 L"Vossel_Screenshot1.png"}) {
            // The unnumbered screenshot is one of the working files, so only the numbered one
            // should remain after a run.
            ASSERT_TRUE(writeFileBytes(temp() + name, "working file"));
        }
    }

    void writeSettings(bool deleteLogs)
    {
        // DeleteLogs decides whether the logs in logs_ are deleted at the end of a run, and
        // VosselLogDirectory tells the run where those logs are.
        writeIni(std::string("[Config]\r\nDeleteLogs=") + (deleteLogs ? "1" : "0") + "\r\nVosselLogDirectory="
            + asciiText(logs_) + "\r\n");
    }

    std::wstring logs_;
};

TEST_F(CleanUp, WorkingFilesGoAndNoDiagnosticLogRemains)
{
    writeSettings(false);
    const std::wstring output = temp() + L"out.zip";
    runTool(L"/flushed /file \"" + output + L"\"", false);

    // With DeleteLogs off, only the settings file, the numbered screenshot and the report may
    // remain. So every working file and the diagnostic log PRT.txt are gone, while all three
    // client logs stay.
    EXPECT_TRUE(fileExists(output));
    EXPECT_EQ(filesIn(temp()), (std::vector<std::wstring>{L"VosselPRT.ini", L"Vossel_Screenshot1.png", L"out.zip"}));
    EXPECT_EQ(filesIn(logs_), (std::vector<std::wstring>{L"vossel.log", L"vossel.log.1", L"vossel_ui.log"}));
}

TEST_F(CleanUp, DeleteLogsTakesTheClientLogsAndStartsANewLog)
{
    writeSettings(true);
    // A sub-folder whose name matches is tried like a file, fails and is reported.
    ASSERT_TRUE(CreateDirectoryW((logs_ + L"old vossel.log").c_str(), nullptr));
    const std::wstring output = temp() + L"out.zip";
    runTool(L"/flushed /file \"" + output + L"\"", false);

    EXPECT_TRUE(fileExists(output));
    // vossel_ui.log stays while vossel.log and vossel.log.1 go. The sub-folder is not listed by
    // filesIn, since it compares files only.
    EXPECT_EQ(filesIn(logs_), std::vector<std::wstring>{L"vossel_ui.log"});
    const Messages lines = logMessages();
    // There are exactly four lines because the diagnostic log was begun anew at the deletion, and
    // the sub-folder's failure is its only error line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Deleting Log files");
    EXPECT_EQ(lines[1].rfind("Failed to delete file. Error: ", 0), 0u) << lines[1];
    EXPECT_EQ(Messages(lines.begin() + 2, lines.end()),
        (Messages{"Find kib path so libraries can be loaded", "IsVirtualisedEnv() returning 0"}));
    // Unlike the run with DeleteLogs off, this one leaves the new diagnostic log PRT.txt beside
    // the report.
    EXPECT_EQ(filesIn(temp()), (std::vector<std::wstring>{L"PRT.txt", L"VosselPRT.ini", L"Vossel_Screenshot1.png", L"out.zip"}));
}

TEST_F(CleanUp, OutputFileThatMayNotBeReplacedStaysAndNothingIsDeleted)
{
    writeSettings(true);
    const std::wstring output = temp() + L"out.zip";
    ASSERT_TRUE(writeFileBytes(output, "earlier report"));
    runTool(L"/flushed /overwrite 0 /file \"" + output + L"\"", false);

    // The refused output keeps its earlier bytes and no client log is deleted. The working files
    // still go, as the missing gdi.txt shows.
    EXPECT_EQ(readFileBytes(output), "earlier report");
    EXPECT_EQ(filesIn(logs_), (std::vector<std::wstring>{L"vossel.log", L"vossel.log.1", L"vossel_ui.log"}));
    const Messages lines = logMessages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "output file[" + asciiText(output) + "] exists, fails to delete. exit application."),
        lines.end());
    EXPECT_EQ(lines.back(), "No report reached the output path: the log files are kept.");
    EXPECT_FALSE(fileExists(temp() + L"gdi.txt"));
}

TEST_F(CleanUp, FailedMoveKeepsTheReportAndTheClientLogs)
{
    writeSettings(true);
    const std::wstring output = temp() + L"missing-folder\\out.zip";
    runTool(L"/flushed /file \"" + output + L"\"", false);

    // When the move fails, the report stays in the temporary folder under its generated name, and
    // exactly one such archive must be there.
    const std::vector<std::wstring> kept = filesIn(temp(), L"Vossel-Win-*.zip");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(filesIn(logs_), (std::vector<std::wstring>{L"vossel.log", L"vossel.log.1", L"vossel_ui.log"}));
    const Messages lines = logMessages();
    ASSERT_GE(lines.size(), 3u);
    // The rename failure is the third line from the end and starts with the kept report's path.
    // The last two lines say where the report is and that the logs are kept.
    EXPECT_EQ(lines[lines.size() - 3].rfind("Failed to rename file from " + tempText() + asciiText(kept[0]), 0), 0u);
    EXPECT_EQ(Messages(lines.end() - 2, lines.end()),
        (Messages{"The report did not reach the output path and is kept at " + tempText() + asciiText(kept[0]),
            "No report reached the output path: the log files are kept."}));
    // Working files are still removed after the failed move.
    EXPECT_FALSE(fileExists(temp() + L"metadata.txt"));
}

TEST_F(CleanUp, OutputPathThatTheRunWouldDeleteIsRefusedAndNothingIsDeleted)
{
    writeSettings(true);
    ASSERT_TRUE(CreateDirectoryW((temp() + L"sub").c_str(), nullptr));
    struct Case {
        const char* name;
        std::wstring output;
        NoReportReason reason;
        std::wstring clashesWith;
    };
    // Each case names an output path that is, or spells, a file the run would delete. It also
    // gives the reason expected on the console and the canonical path that the log line should
    // name as the clash.
    const std::vector<Case> cases = {
        {"metadata file", temp() + L"metadata.txt", NoReportReason::OutputIsWorkingFile, temp() + L"metadata.txt"},
        {"GDI file, spelt otherwise", temp() + L"sub\\..\\GDI.TXT", NoReportReason::OutputIsWorkingFile,
            temp() + L"gdi.txt"},
        {"companion dump", temp() + L"dntcolex64.dmp", NoReportReason::OutputIsWorkingFile, temp() + L"dntcolex64.dmp"},
        {"client log name, with DeleteLogs", logs_ + L"vossel.log.report.zip", NoReportReason::OutputIsDeletedLog,
            logs_ + L"vossel.log.report.zip"},
        // Other spellings of the same files: the prefixes that skip the system's parsing, and the
        // host's view of the drive.
        {"metadata file through \\\\?\\", L"\\\\?\\" + temp() + L"metadata.txt", NoReportReason::OutputIsWorkingFile,
            temp() + L"metadata.txt"},
        {"GDI file through \\\\.\\", L"\\\\.\\" + temp() + L"gdi.txt", NoReportReason::OutputIsWorkingFile,
            temp() + L"gdi.txt"},
        {"comment file through Z:", unixDriveSpelling(temp()) + L"user-comment.txt",
            NoReportReason::OutputIsWorkingFile, temp() + L"user-comment.txt"},
        {"client log through Z:, with DeleteLogs", unixDriveSpelling(logs_) + L"vossel.log.9",
            NoReportReason::OutputIsDeletedLog, logs_ + L"vossel.log.9"},
    };
    // Without a drive spelling for the temporary folder, the Z: cases would be bare file names
    // rather than other spellings of the same files.
    ASSERT_FALSE(unixDriveSpelling(temp()).empty());
    for (const Case& c : cases) {
        // Each output path already holds earlier bytes, so the checks below show that the run left
        // it untouched.
        ASSERT_TRUE(writeFileBytes(c.output, "earlier report")) << c.name;
        runTool(L"/flushed /file \"" + c.output + L"\"");

        EXPECT_EQ(readFileBytes(c.output), "earlier report") << c.name;
        EXPECT_TRUE(fileExists(logs_ + L"vossel.log") && fileExists(logs_ + L"vossel.log.1")) << c.name;
        // The console line is built by reasonText from the output path as it was given, not from
        // the canonical path.
        EXPECT_NE(output().find("No report was made: " + asciiText(reasonText(c.reason, c.output)) + "."),
            std::string::npos) << c.name << ": " << output();
        const Messages lines = logMessages();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "output file[" + asciiText(c.output)
                      + "] would be deleted at the end of the run as " + asciiText(c.clashesWith) + ". no report is made."),
            lines.end()) << c.name;
        // Refused before anything was collected.
        EXPECT_FALSE(hasMessageStartingWith(lines, "Adding ")) << c.name;
        // Removing the output and the diagnostic log before the next case keeps each case's log
        // lines its own and lets the next case write its output afresh.
        DeleteFileW(c.output.c_str());
        DeleteFileW((temp() + L"PRT.txt").c_str());
    }
}

TEST_F(CleanUp, DeleteLogsKeepsEveryLogTheReportDoesNotHold)
{
    writeSettings(true);
    // Held open by another program that lets no one read it (deleting it would be allowed), and
    // one too large for the room the archive is given.
    const std::wstring locked = logs_ + L"vossel.log.2";
    const std::wstring large = logs_ + L"vossel.log.3";
    ScopedClientProfile::put(locked, "a log that cannot be read");
    // This makes 32 MiB of pseudo-random bytes from a linear congruential sequence, keeping the
    // top byte of each state. Such data barely compresses, so it cannot fit the 24 MiB limit that
    // the environment variable below gives the archive.
    std::string noise(32 * 1024 * 1024, '\0');
    unsigned state = 7;
    for (auto& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    ScopedClientProfile::put(large, noise);
    // The file is opened for writing and shares write and delete but not read. The tool therefore
    // cannot read it, but it can still mark it for deletion.
    ScopedFileHandle holder(CreateFileW(locked.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.isValid());

    const std::wstring output = temp() + L"out.zip";
    DiagnosticLogHold keptLog(temp());
    const std::wstring standardOutput = temp() + L"stdout.txt";
    StartedProgram tool = startProgram(testBinaryFolder() + L"VosselPRT.exe", L"/flushed /file \"" + output + L"\"",
        {{L"TMP", temp()}, {L"TEMP", temp()}, {L"VOSSEL_PRT_TEST_ARCHIVE_LIMIT", std::to_wstring(24 * 1024 * 1024)}},
        ProgramStreams{standardOutput, temp() + L"stderr.txt", false});
    // The run must end within two minutes with exit code 0, even though two logs are left out.
    ASSERT_EQ(tool.wait(120000), std::optional<unsigned long>(0));
    // Only now could a deletion asked for during the run take effect.
    holder.reset();

    // vossel.log and vossel.log.1 were held in the report and are deleted. The unreadable log and
    // the oversized log stay, and so does vossel_ui.log, as in every other run.
    EXPECT_EQ(filesIn(logs_), (std::vector<std::wstring>{L"vossel.log.2", L"vossel.log.3", L"vossel_ui.log"}));
    const Messages lines = logMessages();
    for (const std::string& line : {"Could not read " + asciiText(locked) + ", it is left out of the report.",
             "Not enough memory to add " + asciiText(large) + " to the zip stream.",
             "Log file kept, could not be read: " + asciiText(locked), "Log file kept, no room: " + asciiText(large)}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    const std::string closing = readFileBytes(standardOutput).value_or("");
    EXPECT_EQ(closing.rfind("Report written to " + asciiText(output) + " (", 0), 0u) << closing;
    // The two entries left out are the locked log and the oversized log.
    EXPECT_NE(closing.find("); 2 entries were left out, the diagnostic log PRT.txt in it names them\r\n"),
        std::string::npos) << closing;
}

} // namespace

namespace {

std::uint32_t crcOf(const std::string& bytes)
{
    // zlib's crc32 with a zero start value gives the standard CRC-32, final inversion included, so
    // it checks sameSizeAndCrc independently.
    return static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST_F(CleanUp, DeleteLogsKeepsALogThatChangedOrIsHeldByAWriter)
{
    writeSettings(true);
    const std::wstring log = logs_ + L"vossel.log";
    const std::string collected = "the client's log as the run collects it\r\n";
    // forged differs from collected only within its first five bytes, yet has the same size and
    // CRC-32. A check built on those two values alone would miss the rewrite.
    const std::string forged = sameSizeAndCrc(collected);
    ASSERT_NE(forged, collected);
    ASSERT_EQ(crcOf(forged), crcOf(collected));
    // The forged bytes are kept in a file so that the second case's copy command can write them
    // over the log.
    ASSERT_TRUE(writeFileBytes(temp() + L"forged.log", forged));

    struct Case {
        const char* name;
        // Run between the collection and the clean-up's check, as a client writing on would.
        std::wstring command;
        bool holdForWriting;
        std::string why;
        // The log's bytes after the run.
        std::string kept;
    };
    const Case cases[] = {
        {"a line appended", L"cmd /c echo late line>>\"" + log + L"\"", false, "changed since it was collected",
            collected + "late line\r\n"},
        {"rewritten with the same size and CRC-32", L"cmd /c copy /b /y \"" + temp() + L"forged.log\" \"" + log + L"\"",
            false, "changed since it was collected", forged},
        {"held open by a writer", L"", true, "another program has it open", collected},
    };
    for (const Case& c : cases) {
        // Both logs are written anew each round, since every round changes or deletes them.
        ScopedClientProfile::put(log, collected);
        ScopedClientProfile::put(logs_ + L"vossel.log.1", "an older log");
        ScopedFileHandle writer;
        if (c.holdForWriting) {
            // FILE_APPEND_DATA with read sharing lets the run still read and collect the log while
            // this writer holds it open.
            writer.reset(CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(writer.isValid()) << c.name;
        }
        const std::wstring output = temp() + L"out.zip";
        // /overwrite 1 lets each round replace the report that the round before left at the same
        // path. The environment variable hands the run the command to carry out between collecting
        // the logs and checking them.
        StartedProgram tool = startProgram(testBinaryFolder() + L"VosselPRT.exe",
            L"/flushed /overwrite 1 /file \"" + output + L"\"",
            {{L"TMP", temp()}, {L"TEMP", temp()}, {L"VOSSEL_PRT_TEST_BEFORE_LOG_CHECK", c.command}},
            ProgramStreams{temp() + L"stdout.txt", temp() + L"stderr.txt", false});
        ASSERT_EQ(tool.wait(120000), std::optional<unsigned long>(0)) << c.name;
        // The writer is closed only after the run has ended, before the log's bytes are read.
        writer.reset();

        EXPECT_TRUE(fileExists(output)) << c.name;
        EXPECT_EQ(readFileBytes(log), c.kept) << c.name;
        // A log the report holds as it is still goes.
        EXPECT_FALSE(fileExists(logs_ + L"vossel.log.1")) << c.name;
        const Messages lines = logMessages();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Log file kept, " + c.why + ": " + asciiText(log)), lines.end())
            << c.name;
        // Deleting the diagnostic log keeps the next round's messages its own.
        DeleteFileW((temp() + L"PRT.txt").c_str());
    }
}

// The id of a run of the tool that has ended, as a run killed before its end leaves it in its files'
// names.
unsigned long endedProcessId()
{
    // Standard output goes to NUL. The wait comes before the id is read, so the id belongs to a
    // process that has finished.
    StartedProgram ended = startProgram(testBinaryFolder() + L"VosselPRT.exe", L"/?", {}, L"NUL");
    EXPECT_TRUE(ended.wait(30000).has_value());
    return ended.processId();
}

TEST_F(CleanUp, WhatAKilledRunLeftBesideTheOutputAndTheDumpsGoes)
{
    writeSettings(false);
    const std::wstring output = temp() + L"out.zip";
    const std::wstring ended = std::to_wstring(endedProcessId());
    const std::vector<std::wstring> leftovers = {output + L"." + ended + L"-3.partial",
        temp() + L"dntcolex64.dmp." + ended + L"-1.partial"};
    // Not of the tool's naming, or of a run that still goes (this very test is no run of the tool,
    // but its id makes no name of the tool's naming either way).
    const std::vector<std::wstring> others = {output + L".backup.partial", output + L"." + ended + L".partial",
        temp() + L"notes.txt." + ended + L"-1.partial"};
    for (const auto& path : leftovers) {
        // The leftovers hold filler bytes. The other files hold recognisable text, so the test can
        // show they are left as they were.
        ASSERT_TRUE(writeFileBytes(path, std::string(4096, 'p')));
    }
    for (const auto& path : others) {
        ASSERT_TRUE(writeFileBytes(path, "the user's"));
    }
    runTool(L"/flushed /file \"" + output + L"\"");

    EXPECT_TRUE(fileExists(output));
    const Messages lines = logMessages();
    for (const auto& path : leftovers) {
        EXPECT_FALSE(fileExists(path)) << asciiText(path);
        // Each removal is logged with the full path of the file.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Removed a file that an ended run left behind: " + asciiText(path)),
            lines.end()) << asciiText(path);
    }
    for (const auto& path : others) {
        EXPECT_EQ(readFileBytes(path), "the user's") << asciiText(path);
    }
}

TEST_F(CleanUp, PreviewSaysNoReportWouldBeMadeForAnOutputPathTheRunRefuses)
{
    writeSettings(true);
    // One refused path is a working file; the other is a client log name that DeleteLogs would
    // delete.
    for (const std::wstring& refused : {temp() + L"gdi.txt", logs_ + L"vossel.log.7"}) {
        runTool(L"/preview /file \"" + refused + L"\"");
        // The preview's output starts with the refusal and never says where the report would go.
        EXPECT_EQ(output().rfind("No report would be made: the output file " + asciiText(refused), 0), 0u) << output();
        EXPECT_EQ(output().find("The report would go to"), std::string::npos) << output();
    }
}

} // namespace

} // namespace prt
