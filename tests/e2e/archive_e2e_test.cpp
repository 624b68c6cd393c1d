/*
 * Runs the built VosselPRT.exe end to end through the ToolRunTest fixture, then reads the report
 * zip it leaves and the tool's log. The tests check the order and bytes of the archive entries and
 * the one DOS date they share. They also check that the archived log stops at the line adding it,
 * and where the report stays when moving it fails. The last two tests check that an entry too
 * large for the archive's room is left out with exactly one log line while the rest still forms a
 * readable report. Sizes and limits are set through the settings file, the environment and the
 * file sizes each test writes.
 */
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/scoped_handle.h"
#include "support/build_facts.h"
#include "support/client_double.h"
#include "support/zip_reader.h"
#include "tool_run_fixture.h"

namespace prt {

namespace {

using Names = std::vector<std::string>;

// Gives UTF-16LE text with its byte-order mark, widening each byte to two. For example, "Ab"
// becomes FF FE 41 00 62 00. Only ASCII input keeps its meaning this way.
std::string utf16(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Returns the first entry with that name, or null when none has it. The pointer stays valid only
// while entries is not changed.
const ZipEntry* findEntry(const std::vector<ZipEntry>& entries, const std::string& name)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const ZipEntry& e) { return e.name == name; });
    return found == entries.end() ? nullptr : &*found;
}

class ReportArchive : public ToolRunTest {
protected:
    // A failed write is recorded as a non-fatal failure, and the path is returned either way.
    std::wstring put(const std::wstring& name, const std::string& bytes)
    {
        const std::wstring path = temp() + name;
        EXPECT_TRUE(writeFileBytes(path, bytes));
        return path;
    }
};

TEST_F(ReportArchive, HoldsTheSingleFilesInTheirFixedOrder)
{
    writeIni("[Config]\r\nProductMode=desk\r\n");
    put(L"dntcolex.dmp", "32-bit companion dump");
    put(L"dntcolex64.dmp", "64-bit companion dump");
    put(L"gdi.txt", utf16("Handle,Type\r\n"));
    // "Vossel_Screenshot" is 17 characters long, so shot[17] is the digit, and each shot holds
    // "png " followed by its digit. The shots are written in the order 3, 1, 2, and the expected
    // order below sorts them.
    for (const wchar_t* shot : {L"Vossel_Screenshot3.png", L"Vossel_Screenshot1.png", L"Vossel_Screenshot2.png"}) {
        put(shot, std::string("png ") + char('0' + shot[17] - L'0'));
    }
    put(L"OrmelVosselInstaller.LOG", "installer log");
    ASSERT_TRUE(CreateDirectoryW((temp() + L"attachments").c_str(), nullptr));
    const std::wstring attachment = put(L"attachments\\notes.txt", "what I saw");
    ASSERT_TRUE(CreateDirectoryW((temp() + L"out").c_str(), nullptr));
    const std::wstring output = temp() + L"out\\report.zip";

    runTool(L"/flushed /file \"" + output + L"\" /attach \"" + attachment
        + L"\" /summary Audio /contact \"jo@example.invalid\" /ProblemArea audio");

    const auto entries = readZipArchive(output);
    ASSERT_TRUE(entries.has_value());
    // The order is fixed by kind rather than by the order the files were written. For example, the
    // attachment comes between gdi.txt and the screenshots.
    EXPECT_EQ(entryNames(*entries),
        (Names{"VosselPRT.ini", "dntcolex.dmp", "dntcolex64.dmp", "SystemInfo\\SystemInfo.txt", "user-comment.txt",
            "metadata.txt", "gdi.txt",
            "notes.txt", "Vossel_Screenshot1.png", "Vossel_Screenshot2.png", "Vossel_Screenshot3.png",
            "OrmelVosselInstaller.LOG", "PRT.txt", "manifest.json"}));
    ASSERT_EQ(entries->size(), 14u);
    EXPECT_EQ((*entries)[0].bytes, "[Config]\r\nProductMode=desk\r\n");
    EXPECT_EQ((*entries)[1].bytes, "32-bit companion dump");
    // Summary, "no comments" and the contact each end with CRLF, as /summary and /contact gave
    // them.
    EXPECT_EQ((*entries)[4].bytes, utf16("Audio\r\nno comments\r\njo@example.invalid\r\n"));
    // "audio" comes from /ProblemArea and "desk" from the ProductMode in the settings written
    // above.
    EXPECT_EQ((*entries)[5].bytes, utf16(",audio,0,1.0.0.1,desk,\nVossel Version: 1.0.0.0 (Build 1)"));
    EXPECT_EQ((*entries)[7].bytes, "what I saw");
    EXPECT_EQ((*entries)[8].bytes, "png 1");
    EXPECT_EQ((*entries)[10].bytes, "png 3");
    for (const auto& entry : *entries) {
        // Every entry carries the same DOS date and time as the first one.
        EXPECT_EQ(entry.dosDate, (*entries)[0].dosDate) << entry.name;
    }

    // The log in the report is the log on disk as it stood when it was added.
    const std::string disk = readFileBytes(temp() + L"PRT.txt").value_or("");
    // PRT.txt is the entry just before manifest.json, the last one in the expected order.
    const std::string& archived = (*entries)[entries->size() - 2].bytes;
    // The log on disk may have grown after it was added, so only its beginning has to equal the
    // archived bytes.
    EXPECT_EQ(disk.compare(0, archived.size(), archived), 0);
    const std::vector<std::string> archivedLines = [&] {
        put(L"archived-log.txt", archived);
        return readLogMessages(temp() + L"archived-log.txt");
    }();
    ASSERT_FALSE(archivedLines.empty());
    // The archived log ends with the very line that announced adding it, so nothing logged later
    // reaches the report.
    EXPECT_EQ(archivedLines.back(), "Adding " + tempText() + "PRT.txt to zip stream.");
}

TEST_F(ReportArchive, DefaultSettingsHaveNoSettingsFileAndNoScreenshots)
{
    RunningClientDouble client;
    put(L"Vossel_Screenshot1.png", "png");
    runTool(L"/flushed /fulldump 0");

    const auto entries = readZipArchive(temp() + L"cmdlinePrt.zip");
    ASSERT_TRUE(entries.has_value());
    // The default settings name the client double, whose GDI table the census reads only in the
    // 32-bit build.
    Names expected{"SystemInfo\\SystemInfo.txt", "user-comment.txt", "metadata.txt", "PRT.txt", "manifest.json"};
    // gdi.txt then sits after metadata.txt, at index 3.
    if (kCensusReadsThisBuildsProcesses) {
        expected.insert(expected.begin() + 3, "gdi.txt");
    }
    EXPECT_EQ(entryNames(*entries), expected);
    ASSERT_NE(findEntry(*entries, "user-comment.txt"), nullptr);
    EXPECT_EQ(findEntry(*entries, "user-comment.txt")->bytes, utf16("no summary\r\nno comments\r\n\r\n"));
    EXPECT_EQ(findEntry(*entries, "metadata.txt")->bytes,
        utf16(",other,0,1.0.0.1,default,\nVossel Version: 1.0.0.0 (Build 1)"));
}

TEST_F(ReportArchive, LinesAfterTheLogWasAddedStayOutOfTheReport)
{
    writeIni("[Config]\r\n");
    // The output folder does not exist, so moving the finished report there fails.
    const std::wstring output = temp() + L"missing-folder\\report.zip";
    runTool(L"/flushed /file \"" + output + L"\"");

    // The move failed, so the report stays in the temporary folder under its archive file name.
    WIN32_FIND_DATAW found = {};
    HANDLE find = FindFirstFileW((temp() + L"Vossel-Win-*.zip").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    const std::wstring name = found.cFileName;
    const std::string narrowName(name.begin(), name.end());
    // The expected name is the version, then an eight-digit and a six-digit group joined by "_",
    // then any text without spaces before ".zip".
    EXPECT_TRUE(std::regex_match(narrowName, std::regex(R"(Vossel-Win-1\.0\.0\.1-\d{8}_\d{6}-[^ ]*\.zip)")))
        << narrowName;

    const std::string renameLine = "Failed to rename file from " + tempText() + narrowName + " to "
        + std::string(output.begin(), output.end());
    const auto disk = logMessages();
    EXPECT_NE(std::find(disk.begin(), disk.end(), renameLine), disk.end());

    const auto entries = readZipArchive(temp() + name);
    ASSERT_TRUE(entries.has_value());
    ASSERT_NE(findEntry(*entries, "PRT.txt"), nullptr);
    // The rename failure is logged after the log was archived, so it must not appear in the
    // archived copy.
    EXPECT_EQ(findEntry(*entries, "PRT.txt")->bytes.find("Failed to rename"), std::string::npos);
}

TEST_F(ReportArchive, AnEntryThatFindsNoRoomIsLeftOutAndTheReportStaysValid)
{
    // The reservation for the archive is capped far below the dump's size: the dump is left out
    // with one log line; the files before and after it, and the log, are in a report every reader
    // opens.
    ASSERT_TRUE(CreateDirectoryW((temp() + L"material").c_str(), nullptr));
    put(L"material\\a-before.txt", "before");
    // This makes 40 MiB of bytes, each taken from the top 8 bits of the next state. The run sets
    // VOSSEL_PRT_TEST_ARCHIVE_LIMIT to 24 MiB, well below this size.
    std::string noise(40 * 1024 * 1024, '\0');
    unsigned state = 5;
    for (auto& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    const std::wstring dump = put(L"material\\b-fulldump.dmp", noise);
    put(L"material\\c-after.txt", "after");
    writeIni("[Config]\r\n[AdditionalPrtPaths]\r\nMaterial=" + tempText() + "material\r\n");
    const std::wstring output = temp() + L"report.zip";
    // Kept for the test to read: the clean-up deletes it once the report has reached the output.
    DiagnosticLogHold log(temp());
    const auto exitCode = runProgram(testBinaryFolder() + L"VosselPRT.exe", L"/flushed /file \"" + output + L"\"",
        {{L"TMP", temp()}, {L"TEMP", temp()}, {L"VOSSEL_PRT_TEST_ARCHIVE_LIMIT", std::to_wstring(24 * 1024 * 1024)}},
        120000);
    ASSERT_EQ(exitCode, std::optional<unsigned long>(0));

    const auto entries = readZipArchive(output);
    ASSERT_TRUE(entries.has_value());
    const Names names = entryNames(*entries);
    // Added files are named in the archive under the settings key "Material", not under the folder
    // on disk.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Material\\b-fulldump.dmp"), 0);
    ASSERT_NE(findEntry(*entries, "Material\\a-before.txt"), nullptr);
    EXPECT_EQ(findEntry(*entries, "Material\\a-before.txt")->bytes, "before");
    ASSERT_NE(findEntry(*entries, "Material\\c-after.txt"), nullptr);
    EXPECT_EQ(findEntry(*entries, "Material\\c-after.txt")->bytes, "after");
    ASSERT_NE(findEntry(*entries, "PRT.txt"), nullptr);
    const auto lines = logMessages();
    const std::string dumpText(dump.begin(), dump.end());
    // The line names the dump by its full path on disk, and exactly one such line is expected.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Not enough memory to add " + dumpText + " to the zip stream."), 1);
}

// Bytes no compressor can shrink, written in pieces: size can be far more than a test holds at once.
bool writeNoiseFile(const std::wstring& path, std::uint64_t size)
{
    ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) {
        return false;
    }
    // One piece is 1024 * 1024 words of 8 bytes, that is 8 MiB, which is regenerated for each
    // write so that no two pieces repeat.
    std::vector<std::uint64_t> piece(1024 * 1024);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t written = 0; written < size;) {
        for (auto& word : piece) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        // The last piece is trimmed to what remains. For example, a size of 10 MiB is written as 8
        // MiB and then 2 MiB. A count of at most 8 MiB always fits a DWORD.
        const auto count = static_cast<DWORD>(std::min<std::uint64_t>(piece.size() * 8, size - written));
        DWORD done = 0;
        // A failed or short write returns false and leaves the partial file in place.
        if (!WriteFile(file.get(), piece.data(), count, &done, nullptr) || done != count) {
            return false;
        }
        written += count;
    }
    return true;
}

TEST_F(ReportArchive, AnEntryLargerThanA32BitToolHasRoomForIsLeftOutThereWithItsLine)
{
    // No cap: the archive has the room of the tool's own process. A file of noise just larger
    // than the most the 32-bit tool's reservation holds: the 32-bit tool, the one that ships,
    // leaves it out with one log line and still makes the report of the rest; the 64-bit tool has
    // room for it.
    ASSERT_TRUE(CreateDirectoryW((temp() + L"material").c_str(), nullptr));
    put(L"material\\a-before.txt", "before");
    const std::wstring large = temp() + L"material\\b-large.bin";
    // The file is 16 MiB larger than the most the 32-bit tool's archive room can hold.
    const std::uint64_t largeSize = kThirtyTwoBitArchiveRoomAtMost + 16 * kMiB;
    ASSERT_TRUE(writeNoiseFile(large, largeSize));
    put(L"material\\c-after.txt", "after");
    writeIni("[Config]\r\n[AdditionalPrtPaths]\r\nMaterial=" + tempText() + "material\r\n");
    const std::wstring output = temp() + L"report.zip";
    DiagnosticLogHold log(temp());
    const auto exitCode = runProgram(testBinaryFolder() + L"VosselPRT.exe", L"/flushed /file \"" + output + L"\"",
        toolTempOverrides(temp()), 600000);
    ASSERT_EQ(exitCode, std::optional<unsigned long>(0));

    // The listing gives each entry's size, which is all these checks read.
    const auto listing = listZipArchive(output);
    ASSERT_TRUE(listing.has_value());
    // Gives the listed size of the named entry, or nullopt when the archive has no entry of that
    // name.
    const auto size = [&](const std::string& name) -> std::optional<std::uint64_t> {
        for (const ZipListing& entry : *listing) {
            if (entry.name == name) {
                return entry.size;
            }
        }
        return std::nullopt;
    };
    // 6 and 5 are the lengths of "before" and "after".
    EXPECT_EQ(size("Material\\a-before.txt"), std::optional<std::uint64_t>(6));
    EXPECT_EQ(size("Material\\c-after.txt"), std::optional<std::uint64_t>(5));
    EXPECT_TRUE(size("PRT.txt").has_value());
    const auto lines = logMessages();
    const std::string noRoom = "Not enough memory to add " + tempText() + "material\\b-large.bin to the zip stream.";
    // The 32-bit build must leave the large file out with its one line. Any other build must hold
    // it at full size and log no such line.
    if (kThirtyTwoBitBuild) {
        EXPECT_EQ(size("Material\\b-large.bin"), std::nullopt);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), noRoom), 1);
    } else {
        EXPECT_EQ(size("Material\\b-large.bin"), std::optional<std::uint64_t>(largeSize));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), noRoom), 0);
    }
}

} // namespace

} // namespace prt
