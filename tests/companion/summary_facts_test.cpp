/*
 * Unit tests for the pieces a report summary is built from. They cover reading machine facts from
 * system text, counting and charting client log errors, reading per-process object counts from a
 * diagnostic log, and splitting text entries into lines in any encoding the tool writes. They also
 * cover escaping terminal controls and reading a manifest within limits set by the report's size.
 * Each test calls one function or class directly on literal input and checks the exact values
 * returned. Most tests are tables whose case name goes into every failure message. No state is
 * shared between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "decrypt/client_log_errors.h"
#include "decrypt/diagnostic_log_facts.h"
#include "decrypt/entry_lines.h"
#include "decrypt/machine_facts.h"
#include "decrypt/report_manifest.h"
#include "decrypt/text_encoding.h"
#include "fixture_report.h"

namespace prt {

namespace {

// The cases show the order of precedence. PROCESSOR_IDENTIFIER from the environment section is
// used only when no systeminfo processor line is present, and then NUMBER_OF_PROCESSORS is added
// as a count of logical processors. Video names come only from Name lines inside the Video Devices
// block, so the USB device's name is left out.
TEST(MachineFacts, SysteminfoFirstThenTheEnvironmentAndNothingWhereTheFileIsSilent)
{
    struct Case {
        const char* name;
        std::string text;
        std::string windows;
        std::string processor;
        std::vector<std::string> video;
    };
    // These inputs mix CRLF and LF line ends and leave facts out. A fact missing from the text
    // must read as an empty string or an empty list.
    const std::vector<Case> cases = {
        {"empty", "", "", "", {}},
        {"the environment only",
            "Environment Variables\r\n\r\nPROCESSOR_IDENTIFIER=x86 Family 6\r\nNUMBER_OF_PROCESSORS=2\r\n", "",
            "x86 Family 6 (2 logical processors)", {}},
        {"systeminfo's processor wins",
            "Environment Variables\r\nPROCESSOR_IDENTIFIER=env\r\n\r\nOS Name:   Windows 11 Pro\r\n"
            "Processor(s):              1 Processor(s) Installed.\r\n                           [01]: Intel64 Family 6\r\n",
            "Windows 11 Pro", "Intel64 Family 6", {}},
        {"device names, not other lines",
            "\nVideo Devices\n\tName:\tAdapter A\n\tStatus:\tOK\n\n\tName:\tAdapter B\n\nUSB Devices\n\tName:\tnot video\n", "", "",
            {"Adapter A", "Adapter B"}},
    };
    for (const Case& c : cases) {
        const MachineFacts facts = readMachineFacts(c.text);
        EXPECT_EQ(facts.windows, c.windows) << c.name;
        EXPECT_EQ(facts.processor, c.processor) << c.name;
        EXPECT_EQ(facts.video, c.video) << c.name;
    }
}

TEST(ClientLogErrors, OnlyTheLevelCountsAndPeriodsNarrowToMinutesWithinOneHour)
{
    CClientLogErrors errors;
    // The message contains ERROR, but the level field says INFO, so this line must not count. The
    // trailing CR checks that a Windows line end does not disturb the parse.
    errors.addLine("vossel.log", "2026-12-09 10:10:00,123 [  12] INFO  UI - ERROR in the text is no error\r");
    errors.addLine("vossel.log", "2026-12-09 10:10:00,123 [  12] ERROR SipStack - one");
    errors.addLine("vossel.log", "2026-12-09 10:12:00,123 [  12] FATAL SipStack - two");
    // A line without a timestamp still counts toward the total but has no period. That is why
    // total is 3 while the periods add up to 2.
    errors.addLine("vossel.log", "no time [1] ERROR x - three");
    EXPECT_EQ(errors.total(), 3u);
    using Periods = std::vector<std::pair<std::string, std::size_t>>;
    // When all timed errors fall within one hour, periods are minutes: 10:10 and 10:12 get one
    // error each.
    EXPECT_EQ(errors.overTime(), (Periods{{"2026-12-09 10:10", 1}, {"2026-12-09 10:12", 1}}));
    // An error two hours later widens the span past an hour, so the same errors regroup by hour:
    // both earlier ones fall in hour 10 and the new one in hour 12.
    errors.addLine("vossel.log", "2026-12-09 12:00:00,000 [  12] ERROR SipStack - later");
    EXPECT_EQ(errors.overTime(), (Periods{{"2026-12-09 10", 2}, {"2026-12-09 12", 1}}));
    // Twenty older errors from a rotated log overflow the kept list. The list is capped at
    // kKeptLines and still ends with the 12:00 line, so being newest is decided by time, not by
    // arrival order.
    for (int i = 0; i < 20; ++i) {
        errors.addLine("vossel.log.1", "2026-12-09 09:00:00,000 [  12] ERROR SipStack - older");
    }
    const auto newest = errors.newest();
    ASSERT_EQ(newest.size(), CClientLogErrors::kKeptLines);
    EXPECT_EQ(newest.back().text, "2026-12-09 12:00:00,000 [  12] ERROR SipStack - later");
    // The match ignores case and accepts a folder prefix and a rotation number. An unrelated text
    // file does not match.
    EXPECT_TRUE(isClientLogEntry("Logs\\VOSSEL.LOG.3"));
    EXPECT_FALSE(isClientLogEntry("PRT.txt"));
}

TEST(DiagnosticLogFacts, EachDumpedProcessWithItsCountsTheLargestGdiFirst)
{
    // Counts belong to the most recent "Creating dump file" line. A later value of the same kind
    // replaces an earlier one: process 0x20 logs a handle count of 900 and then 7, and 7 is kept.
    const auto processes = readProcessObjectCounts(
        "[2026-12-09 10:59:50,001] Creating dump file for processID: 0x10, file:dntcolex.dmp\r\n"
        "[2026-12-09 10:59:50,002] GDI handle count: 5\r\n"
        "[2026-12-09 10:59:50,003] Creating dump file for processID: 0x20, file:fulldump.dmp\r\n"
        "[2026-12-09 10:59:50,004] Handle count: 900\r\n[2026-12-09 10:59:50,005] GDI handle count: 300\r\n"
        "[2026-12-09 10:59:50,006] USER object count: 40\r\n[2026-12-09 10:59:50,007] Handle count: 7\r\n");
    // Processes are ordered by GDI count, largest first, so 0x20 with 300 comes before 0x10 with 5
    // even though it was dumped second.
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0].processId, "0x20");
    EXPECT_EQ(processes[0].handles, 7);
    EXPECT_EQ(processes[0].gdi, 300);
    EXPECT_EQ(processes[1].dumpFile, "dntcolex.dmp");
    // A count the log never gives for a process reads as -1, which keeps it apart from a real
    // zero.
    EXPECT_EQ(processes[1].user, -1);
}

// The lines of a text entry as the summary reads them, fed in pieces of every size: the encoding
// told from the start, characters and line ends split across pieces, long lines cut.
TEST(TextLines, EveryEncodingTheToolWritesSplitTheSameInAnyPieces)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The line is one character short of the limit and is followed by a two-byte UTF-8 character.
    // The cut must fall before that character, not inside it, and the rest of the line up to its
    // newline is dropped.
    const std::string longLine = std::string(kLongestLine - 1, 'a') + "\xc3\xa9tail";
    // Without a mark, the UTF-16 text ends at its null, so the bytes appended after it are
    // ignored. A line that is not valid UTF-8 has its bytes converted to UTF-8, while the valid
    // line beside it passes unchanged. Empty input yields no lines at all.
    const std::vector<Case> cases = {
        {"UTF-16 after its mark", unicodeText("one\r\ntwo \xe9\nthree"), {"one", "two \xc3\xa9", "three"}},
        {"UTF-16 without a mark, to its null", unicodeText("trace\nframe", false) + "junk", {"trace", "frame"}},
        {"UTF-16 surrogates", std::string("\xFF\xFE\x3D\xD8\x00\xDE\x0A\x00\x00\xD8\x41\x00", 12),
            {"\xf0\x9f\x98\x80", "\xef\xbf\xbd" "A"}},
        {"UTF-8 after its mark", "\xEF\xBB\xBFOS Name: x\r\n\r\nlast", {"OS Name: x", "", "last"}},
        {"a line that is not UTF-8 among others", "caf\xc3\xa9\nM\xfcnchen\n", {"caf\xc3\xa9", "M\xc3\xbcnchen"}},
        {"a long line cut before a character", longLine + "\nnext", {std::string(kLongestLine - 1, 'a'), "next"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        // Steps of 1 and 3 split every multi-byte character, UTF-16 unit and CRLF pair across
        // calls to add. A step of 1000 delivers each input whole, and all three must yield the
        // same lines.
        for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            std::vector<std::string> lines;
            CTextLineSplitter splitter([&](std::string_view line) {
                // The line is copied into a string because the test keeps it after the callback
                // returns.
                lines.emplace_back(line);
                return true;
            });
            for (std::size_t at = 0; at < c.bytes.size(); at += step) {
                splitter.add(c.bytes.data() + at, std::min(step, c.bytes.size() - at));
            }
            // finish delivers a last line that has no line end; without it, "three", "last" and
            // "next" would be missing.
            splitter.finish();
            EXPECT_EQ(lines, c.lines) << c.name << ", pieces of " << step;
        }
    }
}

TEST(Printable, ControlsThatSteerATerminalAreShownEscapedAndJsonStaysTheSameValue)
{
    // C0 controls become \x escapes in uppercase hex. The rest of the escape sequence stays as
    // plain text that the terminal no longer acts on.
    EXPECT_EQ(printable("a\x1b[2Jb\x07"), "a\\x1B[2Jb\\x07");
    EXPECT_EQ(printable("x\xc2\x9by\xe2\x80\xaez\xe2\x81\xa6"), "x\\u009By\\u202Ez\\u2066");
    // A byte that is not part of valid UTF-8 becomes a \x escape.
    EXPECT_EQ(printable("bad\xff"), "bad\\xFF");
    // A tab becomes a space, and ordinary non-ASCII text is kept as it is.
    EXPECT_EQ(printable("tab\there, Z\xc3\xbcrich"), "tab here, Z\xc3\xbcrich");
    // With the second argument true, newlines are kept for text that is shown over several lines.
    EXPECT_EQ(printable("two\nlines", true), "two\nlines");
    EXPECT_EQ(jsonSafeForTerminal("{\"a\":\"x\xc2\x9by\xe2\x80\xae\xc3\xbc\"}"), "{\"a\":\"x\\u009By\\u202E\xc3\xbc\"}");
}

// Builds count empty lists, each followed by a comma; for example, 2 gives "[],[],". The caller
// closes the text with one more list, giving count+1 values in very few bytes.
std::string emptyLists(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "[],";
    }
    return text;
}

// The manifest read as it comes, without a tree: what it may be is bounded by the report's size.
TEST(ManifestReader, ShapesAndSizesNoManifestHasAreRefusedWithTheReason)
{
    struct Case {
        const char* name;
        std::string text;
        const char* problem; // empty: a manifest
    };
    const std::string entry = "{\"name\":\"PRT.txt\",\"size\":3,\"crc32\":\"00000000\",\"sha256\":\"\"}";
    // The first case holds unknown keys with nested values and a numeric option, and both must be
    // skipped without failing. Forty brackets exceed the 32-level limit. The 2 MiB cases are twice
    // the longest allowed length, once inside a value and once as white space.
    const std::vector<Case> cases = {
        {"a manifest", "{\"format\":1,\"later\":{\"a\":[1,{\"b\":null}]},\"options\":{\"/ProblemArea\":\"audio\","
            "\"/n\":5},\"entries\":[" + entry + "],\"leftOut\":[{\"path\":\"p\",\"reason\":\"r\"},3],\"stages\":[]}", ""},
        {"nested past the limit", "{\"options\":{\"/x\":" + std::string(40, '[') + std::string(40, ']') + "},\"entries\":[]}",
            "it nests deeper than 32 levels"},
        {"a list, not an object", "[[],[],[]]", "it is not a JSON object"},
        {"not JSON", "{\"entries\":[]", "it is not a JSON object"},
        {"trailing text", "{\"entries\":[]} and more", "it is not a JSON object"},
        {"no entries", "{\"format\":1}", "it has no list of \"entries\""},
        {"entries that are no list", "{\"entries\":{}}", "it has no list of \"entries\""},
        {"left out that is no list", "{\"entries\":[],\"leftOut\":\"x\"}", "its \"leftOut\" or \"stages\" is not a list"},
        {"an entry without a name", "{\"entries\":[{\"size\":1}]}", "an item of its \"entries\" has no name"},
        {"an entry that is a number", "{\"entries\":[1]}", "an item of its \"entries\" has no name"},
        {"a value of 2 MiB", "{\"tool\":\"" + std::string(2u << 20, 'x') + "\",\"entries\":[]}", "longer than 1048576 bytes"},
        {"white space of 2 MiB", "{\"entries\":[]" + std::string(2u << 20, ' ') + "}", "longer than 1048576 bytes"},
        {"empty lists past the values", "{\"x\":[" + emptyLists(6000) + "[]],\"entries\":[]}",
            "values a manifest of a report this size has"},
    };
    // The limits are for a small report, so 6001 empty lists are more values than allowed.
    // mostBytes is raised to 8 MiB so that the 2 MiB texts are not refused for their overall size
    // and reach the length check they are meant to hit.
    ManifestLimits limits = manifestLimitsFor(2);
    limits.mostBytes = 8u << 20;
    for (const Case& c : cases) {
        ReportManifest manifest;
        std::string error;
        const bool read = parseManifest(c.text, manifest, error, limits);
        // A manifest must read exactly when no problem is expected.
        EXPECT_EQ(read, std::string(c.problem).empty()) << c.name << ": " << error;
        // find of the empty problem always returns 0, so for a manifest this check passes whatever
        // the error holds.
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.name << ": " << error;
    }
    ReportManifest manifest;
    std::string error;
    ASSERT_TRUE(parseManifest(cases[0].text, manifest, error, limits)) << error;
    EXPECT_EQ(manifest.format, 1);
    // Only the option with a string value is kept; the numeric /n is dropped.
    EXPECT_EQ(manifest.options, (std::vector<std::pair<std::string, std::string>>{{"/ProblemArea", "audio"}}));
    ASSERT_EQ(manifest.entries.size(), 1u);
    EXPECT_EQ(manifest.entries[0].size, 3u);
    // The item 3 in leftOut is a number and is skipped, leaving the single path-and-reason object.
    ASSERT_EQ(manifest.leftOut.size(), 1u);
    EXPECT_EQ(manifest.leftOut[0].reason, "r");

    std::string many = "{\"entries\":[],\"leftOut\":[";
    // This builds kMostKept+5 left-out items, read with the limits of a larger report so that this
    // many values are allowed.
    for (std::size_t i = 0; i < ReportManifest::kMostKept + 5; ++i) {
        many += std::string(i ? "," : "") + "{\"path\":\"p\",\"reason\":\"r\"}";
    }
    ASSERT_TRUE(parseManifest(many + "]}", manifest, error, manifestLimitsFor(1000))) << error;
    // Items beyond the cap are not stored but are counted in leftOutNotKept.
    EXPECT_EQ(manifest.leftOut.size(), ReportManifest::kMostKept);
    EXPECT_EQ(manifest.leftOutNotKept, 5u);
}

TEST(ClientLogErrors, PeriodsWidenSoTheChartNeverHasMoreThanItsBars)
{
    // Each line is stamped at half past the given hour, so all lines of one hour fall in one
    // minute.
    const auto line = [](int year, int month, int day, int hour) {
        char text[80];
        std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:30:00,000 [1] ERROR x - y", year, month, day, hour);
        return std::string(text);
    };
    CClientLogErrors threeDays;
    for (int hour = 0; hour < 72; ++hour) {
        // Seventy-two hourly errors span three days, more hours than the chart has bars, so they
        // are grouped by day with 24 each.
        threeDays.addLine("vossel.log", line(2026, 12, 7 + hour / 24, hour % 24));
    }
    using Periods = std::vector<std::pair<std::string, std::size_t>>;
    EXPECT_EQ(threeDays.overTime(), (Periods{{"2026-12-07", 24}, {"2026-12-08", 24}, {"2026-12-09", 24}}));

    CClientLogErrors centuries;
    // There is one error per month for 200 years. The result keeps exactly kMostShownPeriods
    // periods, ending with the newest year's twelve, while total still counts all 2400 errors.
    for (int year = 1800; year < 2000; ++year) {
        for (int month = 1; month <= 12; ++month) {
            centuries.addLine("vossel.log", line(year, month, 1, 0));
        }
    }
    const Periods years = centuries.overTime();
    ASSERT_EQ(years.size(), CClientLogErrors::kMostShownPeriods);
    EXPECT_EQ(years.back(), (std::pair<std::string, std::size_t>{"1999", 12}));
    EXPECT_EQ(centuries.total(), 200u * 12);
}

} // namespace

} // namespace prt
