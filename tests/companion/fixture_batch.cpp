/*
 * Builds a folder of reports for the companion's folder form. writeBatchFolder makes count
 * demo-like reports whose crash, encryption, version and time depend only on their index, records
 * each in BatchFolder, then adds a damaged report, a foreign zip and a non-zip file. crashOf picks
 * the crash, and reportEntries turns it into entries with a built minidump and a rewritten
 * manifest. crashCounts tallies the recorded reports so tests can check the grouping.
 */
#include "fixture_batch.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "fixture_encryption.h"
#include "fixture_report.h"
#include "minidump_builder.h"
#include "scratch_folder.h"

namespace prt {

namespace {

// Three of every seven reports are the same crash, so that the index has a group worth the name.
BatchCrash crashOf(std::size_t i)
{
    // In each run of seven, indices 0 to 2 are access violations, 3 a stack overrun, 4 a crash in
    // a system module, 5 a hang and 6 a report without a dump. Index 10, for example, is 10 % 7 =
    // 3, a stack overrun.
    static const BatchCrash kCycle[] = {BatchCrash::accessViolation, BatchCrash::accessViolation,
        BatchCrash::accessViolation, BatchCrash::stackOverrun, BatchCrash::inSystemModule, BatchCrash::hang,
        BatchCrash::noDump};
    return kCycle[i % 7];
}

std::vector<FixtureEntry> reportEntries(const BatchReport& report, const std::string& name)
{
    std::vector<FixtureEntry> entries = demoLikeEntries();
    // The search relies on demoLikeEntries holding an entry named fulldump.dmp.
    const auto dump = std::find_if(entries.begin(), entries.end(), [](const FixtureEntry& e) { return e.name == "fulldump.dmp"; });
    MinidumpSpec spec;
    // A hang has no exception record. stackOverrun gets code 0xC0000409 and every other crash
    // 0xC0000005, and only inSystemModule gets the high address.
    spec.exception = report.crash != BatchCrash::hang;
    spec.code = report.crash == BatchCrash::stackOverrun ? 0xC0000409 : 0xC0000005;
    spec.address = report.crash == BatchCrash::inSystemModule ? 0x7FFD00001234 : 0x140001234;
    if (report.crash == BatchCrash::noDump) {
        entries.erase(dump);
    } else {
        dump->bytes = buildMinidump(spec);
    }
    // The manifest is made from the entries as they now are, so it reflects the new dump or its
    // absence. It then takes the report's version, and its time as both start and end, and is
    // appended after the entries it describes.
    nlohmann::json manifest = nlohmann::json::parse(manifestFor(entries, name));
    manifest["clientVersion"] = report.clientVersion;
    manifest["started"] = report.time;
    manifest["ended"] = report.time;
    entries.push_back({"manifest.json", manifest.dump(1)});
    return entries;
}

} // namespace

bool writeBatchFolder(const std::filesystem::path& folder, std::size_t count, BatchFolder& written)
{
    for (std::size_t i = 0; i < count; ++i) {
        BatchReport report;
        report.crash = crashOf(i);
        // Every fifth report (indices 4, 9, 14, ...) is encrypted, and the versions cycle through
        // 1230 to 1232.
        report.encrypted = i % 5 == 4;
        report.clientVersion = "12.6.0." + std::to_string(1230 + i % 3);
        // A time of its own for each report: a day, an hour and a minute of December.
        char time[32];
        char stamp[32];
        // Index 30 gives day 3, hour 1, minute 0. The day cycles every 28 reports, the hour every
        // 672 and the minute every 40320, so stamps stay distinct below that count.
        const int day = 1 + static_cast<int>(i % 28), hour = static_cast<int>(i / 28 % 24), minute = static_cast<int>(i / 672 % 60);
        std::snprintf(time, sizeof(time), "2026-12-%02dT%02d:%02d:07Z", day, hour, minute);
        std::snprintf(stamp, sizeof(stamp), "202612%02d_%02d%02d07", day, hour, minute);
        report.time = time;
        const std::string name = "Vossel-Win-" + report.clientVersion + "-" + stamp + "-Windows_10_Enterprise.zip";
        report.file = name;
        const std::vector<FixtureEntry> entries = reportEntries(report, name);
        // An encrypted report seals the whole plain zip, with its own file name as the stem.
        const bool ok = report.encrypted
            ? writeZip(folder / name, encryptedEntries(name, zipBytes(entries, folder), testKey()))
            : writeZip(folder / name, entries);
        // The first failed write returns false, leaving the earlier reports on disk and in
        // written.
        if (!ok) {
            return false;
        }
        written.reports.push_back(report);
    }
    std::sort(written.reports.begin(), written.reports.end(),
        [](const BatchReport& a, const BatchReport& b) { return a.file < b.file; });
    written.damaged = "Vossel-Win-99.0.0.0-20261231_235959-Windows_10_Enterprise.zip";
    const std::string whole = zipBytes(demoLikeReport(written.damaged), folder);
    written.foreign = "holiday-photos.zip";
    FixtureEntry picture;
    picture.name = "beach.jpg";
    picture.bytes = "not really a picture";
    written.notZip = "notes.txt";
    // The damaged report keeps only the first half of a whole one's bytes, so the end of its
    // central directory is gone.
    return writeBytes(folder / written.damaged, whole.substr(0, whole.size() / 2))
        && writeZip(folder / written.foreign, {picture})
        && writeBytes(folder / written.notZip, "reports from the field, week 50\n");
}

std::vector<std::size_t> crashCounts(const BatchFolder& folder)
{
    // One counter per BatchCrash value, five in all, indexed by the enum's underlying number.
    std::vector<std::size_t> counts(5, 0);
    for (const BatchReport& report : folder.reports) {
        ++counts[static_cast<std::size_t>(report.crash)];
    }
    return counts;
}

} // namespace prt
