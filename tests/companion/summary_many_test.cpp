/*
 * End-to-end tests of the summary command over a folder of many reports, plus unit tests of the
 * page names the HTML index gives each report. A fixture writes a generated folder and a private
 * key into a fresh scratch folder for each test. run puts the summary command first and starts the
 * program there, and the tests read its console lines, JSON Lines or HTML index and pages.
 * Expected values come from the BatchFolder that the folder writer fills in, so each output line
 * can be checked against that report's file, time, version, crash kind and encryption. Exit code 1
 * is expected throughout because the folder always holds files that cannot be read.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crafted_reports.h"
#include "decrypt/report_batch.h"
#include "decrypt/report_budget.h"
#include "decrypt/summary_index.h"
#include "decrypt/text_encoding.h"
#include "fixture_batch.h"
#include "fixture_encryption.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace prt {

namespace {

// Splits on newlines only. getline keeps a final line that has no newline and adds no empty line
// after a trailing newline.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The signature the reports of each crash share, as the JSON Lines give it; a crash whose reports
// disagree fails the test.
std::map<BatchCrash, nlohmann::json> signaturesByCrash(const BatchFolder& folder, const std::vector<nlohmann::json>& objects)
{
    std::map<BatchCrash, nlohmann::json> signatures;
    for (std::size_t i = 0; i < folder.reports.size(); ++i) {
        // emplace keeps the first report's signature for each crash kind, and every later report
        // of that kind is compared with it. Objects are indexed like folder.reports, so the caller
        // must pass the JSON lines in the folder's order, with the reports first.
        const auto [known, added] = signatures.emplace(folder.reports[i].crash, objects[i]["signature"]);
        EXPECT_EQ(known->second, objects[i]["signature"]) << folder.reports[i].file;
    }
    return signatures;
}

// A folder of 30 reports, one in five encrypted, with one damaged report, one foreign zip archive
// and one text file beside them.
class SummaryOfMany : public ::testing::Test {
protected:
    // A failed assertion here is a fatal failure in SetUp, so gtest skips the test body.
    void SetUp() override
    {
        std::filesystem::create_directories(folder());
        ASSERT_TRUE(writeBatchFolder(folder(), 30, batch_));
        ASSERT_TRUE(writeBytes(key(), testKey().privateKeyPem));
    }
    ProgramRun run(std::vector<std::string> arguments) const
    {
        // The subcommand goes first; callers pass only its arguments.
        arguments.insert(arguments.begin(), "summary");
        return runProgram(companionProgram(), arguments, scratch_.path());
    }
    std::filesystem::path folder() const { return scratch_ / "reports"; }
    std::string key() const { return (scratch_ / "key.pem").string(); }
    // Parsing without exceptions turns a line that is not JSON into a discarded value. That value
    // is not an object, so the check fails instead of aborting the test.
    std::vector<nlohmann::json> jsonLines(const ProgramRun& result) const
    {
        std::vector<nlohmann::json> objects;
        for (const std::string& line : linesOf(result.out)) {
            objects.push_back(nlohmann::json::parse(line, nullptr, false));
            EXPECT_TRUE(objects.back().is_object()) << line;
        }
        return objects;
    }

    CScratchFolder scratch_;
    BatchFolder batch_;
};

TEST_F(SummaryOfMany, JsonLinesHaveOneObjectPerReportInTheOrderOfTheirFileNames)
{
    const ProgramRun result = run({folder().string(), key(), "--json"});
    // Exit code 1 means a file was not read, even though every real report was summarised.
    EXPECT_EQ(result.exitCode, 1) << "a file was not read";
    const std::vector<nlohmann::json> objects = jsonLines(result);
    // The reports, then (by name) the damaged report's line, then the foreign archive's; no line for
    // the text file.
    ASSERT_EQ(objects.size(), batch_.reports.size() + 2) << result.out;
    // Objects are matched to reports by position, which depends on the output following file name
    // order, the same order as batch_.reports.
    for (std::size_t i = 0; i < batch_.reports.size(); ++i) {
        const BatchReport& report = batch_.reports[i];
        const nlohmann::json& object = objects[i];
        EXPECT_EQ(object["file"], report.file);
        EXPECT_EQ(object["report"]["name"], report.file);
        EXPECT_EQ(object["report"]["encrypted"], report.encrypted) << report.file;
        EXPECT_EQ(object["report"]["clientVersion"], report.clientVersion);
        EXPECT_EQ(object["report"]["ended"], report.time);
        EXPECT_EQ(object["user"]["summary"], "Calls drop after a minute");
        // A report without a dump has an empty dumps list; every other crash kind carries exactly
        // one dump.
        EXPECT_EQ(object["dumps"].size(), report.crash == BatchCrash::noDump ? 0u : 1u);
    }
    const std::map<BatchCrash, nlohmann::json> signatures = signaturesByCrash(batch_, objects);
    // The batch has five crash kinds. No dump gives a JSON null and a hang gives the literal
    // string hang.
    ASSERT_EQ(signatures.size(), 5u);
    EXPECT_EQ(signatures.at(BatchCrash::noDump), nullptr);
    EXPECT_EQ(signatures.at(BatchCrash::hang), "hang");
    std::set<std::string> distinct;
    for (const auto& [crash, signature] : signatures) {
        // Comparing the serialised text keeps null apart from any string, so all five signatures
        // must differ.
        distinct.insert(signature.dump());
    }
    EXPECT_EQ(distinct.size(), 5u) << "each crash has a signature of its own";
    // The two files that are not reports follow the reports and carry a problem text instead of a
    // summary.
    const nlohmann::json& damaged = objects[batch_.reports.size()];
    EXPECT_EQ(damaged["file"], batch_.damaged);
    EXPECT_NE(damaged["problem"].get<std::string>().find("cannot be read"), std::string::npos) << damaged;
    const nlohmann::json& foreign = objects[batch_.reports.size() + 1];
    EXPECT_EQ(foreign["file"], batch_.foreign);
    EXPECT_NE(foreign["problem"].get<std::string>().find("not a problem report"), std::string::npos) << foreign;
}

TEST_F(SummaryOfMany, TheConsoleHasOneLinePerFileAndADamagedOrForeignFileSaysWhy)
{
    const ProgramRun result = run({folder().string(), key()});
    EXPECT_EQ(result.exitCode, 1);
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_EQ(lines.size(), batch_.reports.size() + 2) << result.out;
    for (std::size_t i = 0; i < batch_.reports.size(); ++i) {
        const BatchReport& report = batch_.reports[i];
        // Fields are separated by two spaces: file, end time, client version, then the crash
        // description.
        const std::string start = report.file + "  " + report.time + "  " + report.clientVersion + "  ";
        EXPECT_EQ(lines[i].rfind(start, 0), 0u) << lines[i];
        // Only a report without a dump or a hang ends with these fixed words; every other crash
        // kind carries a different signature.
        EXPECT_EQ(lines[i] == start + "no crash", report.crash == BatchCrash::noDump) << lines[i];
        EXPECT_EQ(lines[i] == start + "hang", report.crash == BatchCrash::hang) << lines[i];
    }
    EXPECT_EQ(lines[batch_.reports.size()].rfind(batch_.damaged + "  not read: the report ", 0), 0u) << result.out;
    EXPECT_EQ(lines.back().rfind(batch_.foreign + "  not read: a zip archive but not a problem report", 0), 0u);

    // Without the key the encrypted reports say so, and the others are shown as before.
    const ProgramRun keyless = run({folder().string()});
    const std::vector<std::string> keylessLines = linesOf(keyless.out);
    // Each run gives one line per file either way; only the lines of the encrypted reports change.
    ASSERT_EQ(keylessLines.size(), lines.size());
    for (std::size_t i = 0; i < batch_.reports.size(); ++i) {
        if (batch_.reports[i].encrypted) {
            EXPECT_NE(keylessLines[i].find("  not read: the report is encrypted"), std::string::npos) << keylessLines[i];
        } else {
            EXPECT_EQ(keylessLines[i], lines[i]);
        }
    }
}

TEST_F(SummaryOfMany, ReportsNamedOneByOneComeInTheOrderOfTheirNamesAndTheKeyIsToldApartByWhatItHolds)
{
    const std::string first = (folder() / batch_.reports[0].file).string();
    const std::string second = (folder() / batch_.reports[1].file).string();
    // Starting at 2 keeps the sealed report apart from the two already named. This needs an
    // encrypted report past index 1 in the batch.
    std::size_t encrypted = 2;
    while (!batch_.reports[encrypted].encrypted) {
        ++encrypted;
    }
    const std::string sealed = (folder() / batch_.reports[encrypted].file).string();
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::size_t> reports;
    };
    // Output follows file names whatever the argument order. In the third case the key is not
    // last, so it is read as a report and fails. With no key, the sealed report fails too, leaving
    // only the second report.
    const Case cases[] = {
        {{second, first}, {0, 1}},
        {{sealed, second, first, key()}, {0, 1, encrypted}},
        {{sealed, key(), second}, {1}}, // a key is only a key when last: here one more file not read
    };
    for (const Case& c : cases) {
        const ProgramRun result = run(c.arguments);
        const std::vector<std::string> lines = linesOf(result.out);
        // Lines without "not read" are summarised reports, and their count must match before their
        // order is checked.
        std::size_t reports = 0;
        for (const std::string& line : lines) {
            reports += line.find("not read") == std::string::npos ? 1 : 0;
        }
        ASSERT_EQ(reports, c.reports.size()) << result.out << result.err;
        // at advances only on read lines, so each read line must start with the file name of the
        // next expected report.
        for (std::size_t i = 0, at = 0; i < lines.size(); ++i) {
            if (lines[i].find("not read") == std::string::npos) {
                EXPECT_EQ(lines[i].rfind(batch_.reports[c.reports[at++]].file, 0), 0u) << lines[i];
            }
        }
    }
}

TEST_F(SummaryOfMany, AReportOverItsBudgetIsALineOfItsOwnAndTheOthersAreRead)
{
    // The crafted report whose dump's module names take more than the budget, twice among the
    // others, so that two workers may hold one each at once.
    const std::filesystem::path crafted = scratch_ / "crafted";
    std::filesystem::create_directories(crafted);
    for (const CraftedCase& c : craftedCases()) {
        // Only this crafted case is built. It writes report.zip into the crafted folder, which is
        // then copied under the two names below.
        if (c.name == "every module naming one 64 KiB name") {
            c.make(crafted);
        }
    }
    const std::vector<std::string> costly = {"Vossel-Win-12.6.0.1230-20261201_000008-costly.zip",
        "Vossel-Win-12.6.0.1231-20261201_000008-costly.zip"};
    for (const std::string& name : costly) {
        ASSERT_TRUE(std::filesystem::copy_file(crafted / "report.zip", folder() / name));
    }
    const ProgramRun result = run({folder().string(), key()});
    EXPECT_EQ(result.exitCode, 1);
    std::size_t read = 0;
    std::size_t overBudget = 0;
    for (const std::string& line : linesOf(result.out)) {
        read += line.find("  not read: ") == std::string::npos ? 1 : 0;
        const bool costlyLine = line.rfind(costly[0], 0) == 0 || line.rfind(costly[1], 0) == 0;
        // A line names the memory budget exactly when it belongs to one of the costly copies. No
        // other report may reach the budget, and both copies must.
        EXPECT_EQ(costlyLine,
            line.find("  not read: the report exceeds the companion's memory budget of 192 MiB") != std::string::npos)
            << line;
        overBudget += costlyLine ? 1 : 0;
    }
    // Every batch report is still read, so a report over budget does not stop the others.
    EXPECT_EQ(read, batch_.reports.size()) << result.out;
    EXPECT_EQ(overBudget, costly.size());
    // Each worker holds at most one report's budget.
    const std::size_t files = batch_.reports.size() + costly.size() + 2;
    // The peak must stay below the worker count times one report's peak, so memory grows with the
    // number of workers, not with the number of reports.
    EXPECT_LT(result.peakMemoryBytes, reportWorkers(files) * CReportBudget::kPeakBytes);
}

TEST_F(SummaryOfMany, TheIndexGroupsTheReportsBySignatureWithTheirCountsAndLinksToEveryPage)
{
    // The JSON run supplies each crash kind's signature, which the index must then show.
    const std::vector<nlohmann::json> objects = jsonLines(run({folder().string(), key(), "--json"}));
    ASSERT_GE(objects.size(), batch_.reports.size());
    const std::map<BatchCrash, nlohmann::json> signatures = signaturesByCrash(batch_, objects);
    const std::filesystem::path index = scratch_ / "triage.html";
    const ProgramRun result = run({folder().string(), key(), "--html", index.string()});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // With --html the index goes to its file and stdout stays empty, while files not read are
    // still reported on stderr.
    EXPECT_NE(result.err.find(batch_.damaged + "  not read: "), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
    const std::string html = readBytes(index);
    const std::vector<std::size_t> counts = crashCounts(batch_);
    for (const auto& [crash, signature] : signatures) {
        // A null signature is shown as "no crash" in a cell with a class of its own.
        const std::string cell = signature.is_null() ? "<td class=\"signature none\">no crash</td>"
                                                     : "<td class=\"signature\">" + signature.get<std::string>() + "</td>";
        // Each signature cell is directly followed by its count cell, with the counts per crash
        // kind taken from the batch.
        const std::string row = cell + "<td class=\"count\">" + std::to_string(counts[static_cast<std::size_t>(crash)]) + "</td>";
        EXPECT_NE(html.find(row), std::string::npos) << row;
    }
    // The most frequent crash comes first, seen over the whole month, in every client version.
    std::string first = "~", last;
    for (const BatchReport& report : batch_.reports) {
        if (report.crash == BatchCrash::accessViolation) {
            first = std::min(first, report.time);
            last = std::max(last, report.time);
        }
    }
    // This is the position of the first count cell. The access-violation signature appearing
    // before it puts that group in the first row.
    const std::size_t top = html.find("<td class=\"count\">");
    EXPECT_EQ(html.find(signatures.at(BatchCrash::accessViolation).get<std::string>()) < top, true);
    // first and last are the earliest and latest times of that crash, and versions lists every
    // client version it was seen in.
    EXPECT_NE(html.find("<td class=\"first\">" + first + "</td><td class=\"last\">" + last
                  + "</td><td class=\"versions\">12.6.0.1230, 12.6.0.1231, 12.6.0.1232</td>"),
        std::string::npos);
    // One page per report read, each linked, each a whole summary page.
    std::size_t links = 0;
    for (std::size_t at = html.find("href=\""); at != std::string::npos; at = html.find("href=\"", at + 1)) {
        // at+6 skips the six characters of href=", and the link runs up to the next quote.
        const std::string link = html.substr(at + 6, html.find('"', at + 6) - at - 6);
        EXPECT_EQ(link.rfind("triage-reports/", 0), 0u) << link;
        // Links are relative to the index's folder, so they resolve from the scratch folder. Each
        // page holds the client log errors section of a full summary.
        EXPECT_NE(readBytes(scratch_ / link).find("<h2>Client log errors</h2>"), std::string::npos) << link;
        ++links;
    }
    // Only reports that were read get pages, so there are as many links as batch reports, and the
    // pages folder holds nothing else.
    EXPECT_EQ(links, batch_.reports.size());
    EXPECT_EQ(filesBelow(scratch_ / "triage-reports").size(), batch_.reports.size());
    EXPECT_NE(html.find("<h2>Files not read</h2>"), std::string::npos);
    EXPECT_NE(html.find("<th>" + batch_.foreign + "</th>"), std::string::npos);
    // An index never takes the place of a report or the key.
    const std::string keyText = readBytes(key());
    // The index path is the key's own path: the run must refuse and leave the key unchanged.
    const ProgramRun overKey = run({folder().string(), key(), "--html", key()});
    EXPECT_EQ(overKey.exitCode, 1);
    EXPECT_NE(overKey.err.find("the index would replace " + key()), std::string::npos) << overKey.err;
    EXPECT_EQ(readBytes(key()), keyText);
    // Nor are the pages written among the reports, as they would be when the reports' folder has
    // the name the index gives its pages' folder.
    const std::filesystem::path week = scratch_ / "week-reports";
    std::filesystem::create_directories(week);
    std::filesystem::copy_file(folder() / batch_.reports[0].file, week / batch_.reports[0].file);
    // week.html would put its pages in week-reports, which is the very folder being summarised.
    const ProgramRun amongReports = run({week.string(), "--html", (scratch_ / "week.html").string()});
    EXPECT_EQ(amongReports.exitCode, 1);
    EXPECT_NE(amongReports.err.find("among the reports; choose another name for the index"), std::string::npos)
        << amongReports.err;
    // Only the copied report remains, so no page was written there.
    EXPECT_EQ(filesBelow(week).size(), 1u);
}

} // namespace

namespace {

TEST(ReportPageNames, ArePlainFileNamesOfTheirOwnInAnyLinkAndOnWindows)
{
    struct Case {
        const char* file;
        const char* page;
    };
    // A page name is the file name without its folder, with .html added and each byte outside a
    // plain set replaced by an underscore, so a two-byte character becomes two underscores. A
    // device name, or a name already taken (even one differing only in case), gets report-N, where
    // N is the file's one-based position. A file already named like a page keeps its own name,
    // because its page ends in .zip.html.
    const Case cases[] = {
        {"reports/Vossel-Win-12.6.0.1-20261209_115959-Windows_10.zip", "Vossel-Win-12.6.0.1-20261209_115959-Windows_10.zip.html"},
        {"Bericht M\xC3\xA4rz #2 (Kopie).zip", "Bericht_M__rz__2__Kopie_.zip.html"},
        {"CON.zip", "report-3.html"},                // a device name, whatever follows
        {"elsewhere/reports/Vossel-Win-12.6.0.1-20261209_115959-Windows_10.zip", "report-4.html"}, // the same name
        {"VOSSEL-WIN-12.6.0.1-20261209_115959-WINDOWS_10.ZIP", "report-5.html"}, // the same without case
        {"report-6.html.zip", "report-6.html.zip.html"},
    };
    std::vector<std::filesystem::path> files;
    for (const Case& c : cases) {
        // Paths are built from UTF-8 so that the non-ASCII name means the same on every platform.
        files.push_back(pathFromUtf8(c.file));
    }
    const std::vector<std::string> pages = reportPageNames(files);
    ASSERT_EQ(pages.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(pages[i], cases[i].page) << cases[i].file;
    }
    // A name as long as a file system takes leaves the page room for the writer's staging suffix.
    const std::vector<std::string> longName = reportPageNames({pathFromUtf8(std::string(240, 'r') + ".zip")});
    // A 240-character name is cut to 100 characters before .html is added.
    EXPECT_EQ(longName, std::vector<std::string>{std::string(100, 'r') + ".html"});
}

} // namespace

} // namespace prt
