/*
 * Unit tests for the console side of the tool: how a standard handle is classified, how text is
 * encoded for a redirected stream, when help is asked for, what the usage text and closing line
 * say, how report sizes are written, how the entry count is read from a zip's end records, and
 * when the entry progress meter writes. Each test calls the functions directly with fixed inputs;
 * only the entry count test writes files, into a temporary folder.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/console/closing_line.h"
#include "app/console/console_output.h"
#include "app/console/console_progress.h"
#include "app/console/usage.h"
#include "app/run_outcome.h"
#include "support/scoped_temp_folder.h"
#include "support/test_files.h"

namespace prt {

namespace {

TEST(ConsoleStream, IsUsedOnlyWhenTheHandleLeadsSomewhere)
{
    // Each case gives the three facts the classifier sees about a handle and the kind it must
    // yield.
    struct Case {
        const char* name;
        bool handleSet;
        DWORD fileType;
        bool consoleModeRead;
        ConsoleStreamKind kind;
    };
    const std::vector<Case> cases = {
        {"no handle (started without console or redirection)", false, FILE_TYPE_UNKNOWN, false, ConsoleStreamKind::None},
        {"a copied handle value that names nothing", true, FILE_TYPE_UNKNOWN, false, ConsoleStreamKind::None},
        {"a console window", true, FILE_TYPE_CHAR, true, ConsoleStreamKind::Console},
        {"redirected to a file", true, FILE_TYPE_DISK, false, ConsoleStreamKind::Redirected},
        {"piped to another program", true, FILE_TYPE_PIPE, false, ConsoleStreamKind::Redirected},
        {"redirected to NUL", true, FILE_TYPE_CHAR, false, ConsoleStreamKind::Redirected},
    };
    // A character device counts as a console only when its console mode could be read; NUL is a
    // character device too, so it is Redirected.
    for (const auto& c : cases) {
        EXPECT_EQ(classifyConsoleStream(c.handleSet, c.fileType, c.consoleModeRead), c.kind) << c.name;
    }
}

TEST(ConsoleStream, RedirectedTextKeepsWhatTheCodePageHolds)
{
    // Characters the code page holds keep their encoding: Ü is two bytes in UTF-8 and one byte in
    // 1252.
    EXPECT_EQ(encodeForRedirectedStream(L"C:\\Temp\\r.zip", CP_UTF8), "C:\\Temp\\r.zip");
    EXPECT_EQ(encodeForRedirectedStream(L"\u00dcber", CP_UTF8), "\xc3\x9c" "ber");
    EXPECT_EQ(encodeForRedirectedStream(L"\u00dcber", 1252), "\xdc" "ber");
    // Code page 437 holds neither the euro sign nor the CJK character, so each becomes one "?".
    EXPECT_EQ(encodeForRedirectedStream(L"\u20ac\u4e2d", 437), "??");
    EXPECT_EQ(encodeForRedirectedStream(L"", CP_UTF8), "");
}

TEST(Help, IsAskedForByItsThreeNamesInAnyCase)
{
    struct Case {
        std::map<std::wstring, std::wstring> options;
        bool help;
    };
    // Only option names count, matched whole and without regard to case: "/?" given as the value
    // of /summary is not a request, nor are "/hel", "/helps" or "?".
    const std::vector<Case> cases = {
        {{{L"/?", L""}}, true},
        {{{L"/h", L""}}, true},
        {{{L"/H", L""}}, true},
        {{{L"/help", L""}}, true},
        {{{L"/HeLp", L""}}, true},
        {{{L"/file", L"x.zip"}, {L"/?", L""}}, true},
        {{}, false},
        {{{L"/summary", L"/?"}}, false},
        {{{L"/hel", L""}}, false},
        {{{L"/helps", L""}}, false},
        {{{L"?", L""}}, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(isHelpRequested(cases[i].options), cases[i].help) << "case " << i;
    }
}

TEST(Help, NamesEveryOptionAndWhereThingsGo)
{
    const std::wstring text = usageText(L"C:\\T\\cmdlinePrt.zip", L"C:\\T\\PRT.txt");
    for (const wchar_t* option : {L"/file", L"/overwrite", L"/summary", L"/comments", L"/contact", L"/ProblemArea",
             L"/attach", L"/fulldump", L"/dntdmp", L"/flushed", L"/?"}) {
        // Each option is looked for indented by two spaces, as the usage text lists them.
        EXPECT_NE(text.find(L"  " + std::wstring(option)), std::wstring::npos) << option;
    }
    // The default report and log paths each end a line with CR LF.
    EXPECT_NE(text.find(L"C:\\T\\cmdlinePrt.zip\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"C:\\T\\PRT.txt\r\n"), std::wstring::npos);
}

TEST(ClosingLine, SaysWhereTheReportIsOrWhyThereIsNone)
{
    RunOutcome plain;
    plain.reportWritten = true;
    plain.outputPath = L"C:\\r\\report.zip";
    plain.entries = 23;
    // 1572864 bytes is 1.5 times 1048576, written "1.50 MB"; with 23 entries the plural is used.
    plain.bytes = 1572864;
    EXPECT_EQ(formatClosingLine(plain, L"C:\\T\\PRT.txt"), L"Report written to C:\\r\\report.zip (23 entries, 1.50 MB)");

    RunOutcome encrypted = plain;
    encrypted.certificateSubject = L"Vossel Support";
    encrypted.entries = 1;
    // 52428800 bytes is exactly 50 MB, written with one decimal from 10 MB on; a single entry is
    // "1 entry".
    encrypted.bytes = 52428800;
    EXPECT_EQ(formatClosingLine(encrypted, L"C:\\T\\PRT.txt"),
        L"Report encrypted for Vossel Support and written to C:\\r\\report.zip (1 entry, 50.0 MB)");

    RunOutcome none;
    none.reason = NoReportReason::OutputFileKept;
    none.outputPath = L"C:\\r\\report.zip";
    EXPECT_EQ(formatClosingLine(none, L"C:\\T\\PRT.txt"),
        L"No report was made: the output file C:\\r\\report.zip exists and \"/overwrite 0\" keeps it. "
        L"See the diagnostic log C:\\T\\PRT.txt");

    // A report with entries left out points at the log inside it; "entries were" and "entry was"
    // follow the count.
    RunOutcome partial = plain;
    partial.leftOut = 2;
    EXPECT_EQ(formatClosingLine(partial, L"C:\\T\\PRT.txt"), L"Report written to C:\\r\\report.zip (23 entries, 1.50 MB); "
        L"2 entries were left out, the diagnostic log PRT.txt in it names them");
    partial.leftOut = 1;
    EXPECT_EQ(formatClosingLine(partial, L"C:\\T\\PRT.txt"), L"Report written to C:\\r\\report.zip (23 entries, 1.50 MB); "
        L"1 entry was left out, the diagnostic log PRT.txt in it names them");
    // Nothing inside a report without its manifest can say so: the closing line does.
    partial.manifestMissing = L"no room";
    EXPECT_EQ(formatClosingLine(partial, L"C:\\T\\PRT.txt"), L"Report written to C:\\r\\report.zip (23 entries, 1.50 MB); "
        L"1 entry was left out, the diagnostic log PRT.txt in it names them; it holds no manifest.json (no room)");
    partial.leftOut = 0;
    EXPECT_EQ(formatClosingLine(partial, L"C:\\T\\PRT.txt"),
        L"Report written to C:\\r\\report.zip (23 entries, 1.50 MB); it holds no manifest.json (no room)");

    RunOutcome unmoved;
    unmoved.reason = NoReportReason::MoveFailed;
    unmoved.outputPath = L"C:\\r\\report.zip";
    unmoved.keptReportPath = L"C:\\T\\Vossel-Win-1.zip";
    EXPECT_EQ(formatClosingLine(unmoved, L"C:\\T\\PRT.txt"),
        L"No report was made: the report could not be moved to C:\\r\\report.zip; the report is kept at "
        L"C:\\T\\Vossel-Win-1.zip. See the diagnostic log C:\\T\\PRT.txt");

    RunOutcome noTemporaryFolder;
    noTemporaryFolder.reason = NoReportReason::NoTemporaryFolder;
    // With no temporary folder and an empty log path, the line is the reason text alone, with no
    // log named.
    EXPECT_EQ(formatClosingLine(noTemporaryFolder, L""),
        L"No report was made: " + reasonText(NoReportReason::NoTemporaryFolder, L""));
}

TEST(ClosingLine, EveryReasonHasItsOwnText)
{
    std::map<std::wstring, int> seen;
    // Walks every value from NoTemporaryFolder to EndedEarly, taking the enumeration's values in
    // that range as contiguous.
    for (int reason = static_cast<int>(NoReportReason::NoTemporaryFolder);
         reason <= static_cast<int>(NoReportReason::EndedEarly); ++reason) {
        const std::wstring text = reasonText(static_cast<NoReportReason>(reason), L"C:\\out.zip");
        EXPECT_FALSE(text.empty()) << reason;
        // emplace fails on a text already seen, so two reasons with the same wording fail here and
        // name each other.
        EXPECT_TRUE(seen.emplace(text, reason).second) << reason << " says the same as " << seen[text];
    }
}

TEST(ClosingLine, SizeInMegabytes)
{
    EXPECT_EQ(formatReportSize(0), L"0.00 MB");
    // A size above zero that two decimals would show as 0.00 is written as "less than 0.01 MB":
    // 5242 bytes is just under 0.005 MB.
    EXPECT_EQ(formatReportSize(1), L"less than 0.01 MB");
    EXPECT_EQ(formatReportSize(5242), L"less than 0.01 MB");
    EXPECT_EQ(formatReportSize(20480), L"0.02 MB");
    // 10485759 bytes is under 10 MiB, so it keeps two decimals and rounds up to "10.00 MB"; from
    // 10485760 one decimal is used.
    EXPECT_EQ(formatReportSize(10485760 - 1), L"10.00 MB");
    EXPECT_EQ(formatReportSize(10485760), L"10.0 MB");
    EXPECT_EQ(formatReportSize(1610612736), L"1536.0 MB");
}

// Writes an archive of count deflated entries, each holding its own name, and returns its bytes,
// or an empty string when it cannot be read back.
std::string zipOfEntries(const std::wstring& folder, int count)
{
    const std::wstring path = folder + L"entries.zip";
    zipFile archive = zipOpen64(std::string(path.begin(), path.end()).c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(archive, nullptr);
    for (int i = 0; i < count; ++i) {
        const std::string name = "entry" + std::to_string(i);
        zipOpenNewFileInZip(archive, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(archive, name.data(), static_cast<unsigned>(name.size()));
        zipCloseFileInZip(archive);
    }
    zipClose(archive, nullptr);
    return readFileBytes(path).value_or("");
}

std::optional<std::uint64_t> countOf(const std::string& bytes)
{
    return countArchiveEntries(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Writes the low count bytes of value, least significant first: 0x06054b50 becomes 50 4B 05 06.
void putLittleEndian(std::string& bytes, std::size_t at, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

TEST(ArchiveEntryCount, ReadsTheEndRecord)
{
    ScopedTempFolder temp;
    EXPECT_EQ(countOf(zipOfEntries(temp.path(), 0)), 0u);
    EXPECT_EQ(countOf(zipOfEntries(temp.path(), 3)), 3u);

    // More than 65535 entries: the end record says 0xFFFF and the zip64 record has the count.
    std::string zip64(56 + 20 + 22, '\0');
    // A 98-byte stand-alone layout: a 56-byte zip64 end record at 0 with its total count at offset
    // 32, a 20-byte locator at 56 whose offset field at +8 points back to 0, then the 22-byte end
    // record at 76 with 0xFFFF in its total count at +10.
    putLittleEndian(zip64, 0, 0x06064b50, 4);
    putLittleEndian(zip64, 32, 70000, 8);
    putLittleEndian(zip64, 56, 0x07064b50, 4);
    putLittleEndian(zip64, 56 + 8, 0, 8);
    putLittleEndian(zip64, 76, 0x06054b50, 4);
    putLittleEndian(zip64, 76 + 10, 0xFFFF, 2);
    EXPECT_EQ(countOf(zip64), 70000u);
    // A locator that points outside the data leaves the end record's own count.
    putLittleEndian(zip64, 56 + 8, 1000, 8);
    // Offset 1000 lies past the 98 bytes, so the zip64 record is not used.
    EXPECT_EQ(countOf(zip64), 0xFFFFu);

    // Empty data, 40 bytes with no end record signature and a null pointer all give nothing.
    EXPECT_EQ(countOf(""), std::nullopt);
    EXPECT_EQ(countOf(std::string(40, 'x')), std::nullopt);
    EXPECT_EQ(countArchiveEntries(nullptr, 100), std::nullopt);
}

TEST(EntryProgress, ConsoleRedrawsOneLineAtMostFourTimesASecond)
{
    const std::uint64_t total = 100ull * 1024 * 1024;
    CEntryProgressMeter meter;
    // The first update of an entry draws at once; the line starts with CR and is left open for the
    // next redraw.
    EXPECT_EQ(meter.update(L"fulldump.dmp", 0, total, 1000, true), L"\r  fulldump.dmp 0%  ");
    // Too soon after the last redraw, then due, then a percentage that has not changed.
    EXPECT_EQ(meter.update(L"fulldump.dmp", total / 10, total, 1100, true), L"");
    // 400 ms after the last redraw, so due; 1100 was only 100 ms after it, under the 250 ms that
    // four times a second allows.
    EXPECT_EQ(meter.update(L"fulldump.dmp", total / 10 + 1, total, 1400, true), L"\r  fulldump.dmp 10%  ");
    // 300 ms since the redraw at 1400, but still 10%, so nothing is written.
    EXPECT_EQ(meter.update(L"fulldump.dmp", total / 10 + 2, total, 1700, true), L"");
    // Same time as the call before, but the percentage changed and 300 ms have passed since the
    // redraw at 1400.
    EXPECT_EQ(meter.update(L"fulldump.dmp", total / 2, total, 1700, true), L"\r  fulldump.dmp 50%  ");
    // Completion is drawn 1 ms after the last redraw and closes the line with CR LF, so finishLine
    // has nothing to close.
    EXPECT_EQ(meter.update(L"fulldump.dmp", total, total, 1701, true), L"\r  fulldump.dmp 100%  \r\n");
    EXPECT_EQ(meter.finishLine(), L"");

    // A line left open is closed before the next entry, or before anything else is written.
    EXPECT_EQ(meter.update(L"a.log", 1, total, 5000, true), L"\r  a.log 0%  ");
    // Changing to b.log first ends the open a.log line with CR LF.
    EXPECT_EQ(meter.update(L"b.log", 1, total, 5001, true), L"\r\n\r  b.log 0%  ");
    EXPECT_EQ(meter.finishLine(), L"\r\n");
    EXPECT_EQ(meter.finishLine(), L"");
}

TEST(EntryProgress, RedirectedWritesALineAtEveryTenth)
{
    const std::uint64_t total = 20ull * 1024 * 1024;
    CEntryProgressMeter meter;
    std::wstring written;
    // Steps of 512 KiB over 20 MiB give 41 calls; each tenth is 2 MiB, four steps, and timestamps
    // are ignored when redirected.
    for (std::uint64_t done = 0; done <= total; done += 512 * 1024) {
        written += meter.update(L"big.bin", done, total, 0, false);
    }
    EXPECT_EQ(written,
        L"  big.bin 0%\r\n  big.bin 10%\r\n  big.bin 20%\r\n  big.bin 30%\r\n  big.bin 40%\r\n  big.bin 50%\r\n"
        L"  big.bin 60%\r\n  big.bin 70%\r\n  big.bin 80%\r\n  big.bin 90%\r\n  big.bin 100%\r\n");
    // 100% has been written already, so a repeat writes nothing.
    EXPECT_EQ(meter.update(L"big.bin", total, total, 0, false), L"");
    EXPECT_EQ(meter.finishLine(), L"");
    // The same name again is a new entry, shown from its start.
    EXPECT_EQ(meter.update(L"big.bin", 0, total, 0, false), L"  big.bin 0%\r\n");
}

TEST(EntryProgress, EntriesOf16MiBOrLessAreNotShown)
{
    CEntryProgressMeter meter;
    // Entries of 16 MiB or less, and empty ones, are silent in both modes.
    EXPECT_EQ(meter.update(L"small.log", 0, 16ull * 1024 * 1024, 0, false), L"");
    EXPECT_EQ(meter.update(L"small.log", 16ull * 1024 * 1024, 16ull * 1024 * 1024, 0, true), L"");
    EXPECT_EQ(meter.update(L"empty.log", 0, 0, 0, true), L"");
}

} // namespace

} // namespace prt
