#include "decrypt/triage_summary.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "decrypt/crash_signature.h"
#include "decrypt/entry_lines.h"
#include "decrypt/file_access.h"
#include "decrypt/text_encoding.h"
#include "decrypt/zip_entry_source.h"

namespace prt {

namespace {

constexpr std::size_t kCrashTraceLines = 12;
constexpr std::size_t kLongestLogLine = 4096;
// Distinct GDI object types kept; a census names a dozen, the rest counts as one.
constexpr std::size_t kMostGdiTypes = 64;
// What a dump's walk may unpack to disk: this much plus so many times the dump's compressed size.
constexpr std::uint64_t kWalkCopyFloor = 256ull << 20;
constexpr std::uint64_t kWalkCopyPerCompressedByte = 64;

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void readReportFacts(COpenedReport& report, TriageSummary& summary)
{
    CZipReader& archive = report.archive();
    summary.reportName = report.name();
    summary.encrypted = report.encrypted();
    summary.archiveBytes = report.fileBytes();
    for (const ZipDirectoryEntry& entry : archive.entries()) {
        if (entry.name != kManifestEntryName) {
            ++summary.entries;
            summary.contentBytes += entry.size;
        }
    }
    const std::size_t manifestIndex = archive.find(kManifestEntryName);
    summary.hasManifest = manifestIndex < archive.entries().size();
    if (!summary.hasManifest) {
        return;
    }
    ReportManifest manifest;
    if (!readManifestEntry(archive, manifestIndex, manifest, [](ManifestEntry&&) {}, summary.manifestProblem)) {
        summary.manifestProblem = "manifest.json is not a manifest: " + summary.manifestProblem;
    } else {
        summary.reportName = manifest.report.empty() ? summary.reportName : manifest.report;
        summary.tool = manifest.tool;
        summary.toolVersion = manifest.toolVersion;
        summary.clientVersion = manifest.clientVersion;
        summary.started = manifest.started;
        summary.ended = manifest.ended;
        summary.leftOutNotShown = manifest.leftOutNotKept
            + (manifest.leftOut.size() > kMostListed ? manifest.leftOut.size() - kMostListed : 0);
        manifest.leftOut.resize(std::min(manifest.leftOut.size(), kMostListed));
        summary.leftOut = std::move(manifest.leftOut);
        for (const auto& [name, value] : manifest.options) {
            if (name == "/ProblemArea") {
                summary.problemArea = value;
            }
        }
    }
}

void readUserFacts(CZipReader& archive, TriageSummary& summary)
{
    const std::vector<std::string> comment = firstEntryLines(archive, "user-comment.txt", 3);
    summary.userSummary = comment.size() > 0 ? comment[0] : "";
    summary.userComments = comment.size() > 1 ? comment[1] : "";
    summary.userContact = comment.size() > 2 ? comment[2] : "";
    // "user,problem area,crash,client version,product mode,profile" and the version banner.
    const std::vector<std::string> metadata = firstEntryLines(archive, "metadata.txt", 1);
    if (!metadata.empty()) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t comma; (comma = metadata[0].find(',', start)) != std::string::npos; start = comma + 1) {
            fields.push_back(metadata[0].substr(start, comma - start));
        }
        fields.push_back(metadata[0].substr(start));
        // The user name may hold commas: the fields are counted from the end.
        if (fields.size() >= 6) {
            const std::size_t problemArea = fields.size() - 5;
            summary.problemArea = summary.problemArea.empty() ? fields[problemArea] : summary.problemArea;
            summary.clientVersion = summary.clientVersion.empty() ? fields[problemArea + 2] : summary.clientVersion;
        }
    }
}

// The furthest byte of the dump a walk can read: the end of the registers and of the memory the
// dump holds. The header, directory and module list lie before them in every writer's layout.
std::uint64_t walkedBytes(const MinidumpFacts& facts)
{
    std::uint64_t furthest = 0;
    const auto reach = [&](std::uint64_t end) { furthest = std::max(furthest, end); };
    if (facts.exception) {
        reach(std::uint64_t{facts.exception->context.rva} + facts.exception->context.size);
    }
    for (const MinidumpThread& thread : facts.threadList) {
        reach(std::uint64_t{thread.context.rva} + thread.context.size);
    }
    for (const MinidumpMemoryRange& range : facts.memory) {
        reach(range.offset + range.size);
    }
    return furthest;
}

// A walk reads the dump at any place, again and again, which an entry inflated from its start at
// every step back cannot afford: the entry is inflated once more into a temporary file of the
// companion's own (gone once closed) and walked there. Only as far as the walk can read, and never
// more than a multiple of the entry's compressed size that honest dumps stay well within (a full
// dump shrinks about tenfold), so that a small report cannot fill the disk for its walk.
void walkDump(CZipReader& archive, std::size_t index, CReportBudget& budget, bool allThreads, SummaryDump& dump)
{
    if (!dump.facts.ok || (!dump.facts.exception && !allThreads)) {
        return;
    }
    const ZipDirectoryEntry& entry = archive.entries()[index];
    const std::uint64_t needed = std::min(walkedBytes(dump.facts), entry.size);
    const std::uint64_t allowed = kWalkCopyFloor + kWalkCopyPerCompressedByte * entry.compressedSize;
    if (needed > allowed) {
        dump.walkProblem = "the stack was not walked: the walk would need " + sizeForPeople(needed)
            + " of the dump, more than the " + sizeForPeople(allowed) + " a dump of "
            + sizeForPeople(entry.compressedSize) + " in the report may unpack to";
        return;
    }
    const auto copy = CCreatedFile::createTemporary(temporaryFolder());
    if (!copy) {
        dump.walkProblem = "no temporary file can be made for the walk";
        return;
    }
    std::uint64_t copied = 0;
    const EntryRead read = archive.read(index, [&](const char* data, std::size_t count) {
        const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(count, needed - copied));
        copied += kept;
        return copy->write(data, kept) && copied < needed;
    });
    if (!read.ok && copied < needed) {
        dump.walkProblem = read.why.empty() ? "the dump cannot be copied for the walk" : read.why;
        return;
    }
    dump.stacks = walkStacks(*copy, dump.facts, allThreads, &budget);
}

void readDumps(CZipReader& archive, CReportBudget& budget, bool allThreads, TriageSummary& summary)
{
    for (std::size_t i = 0; i < archive.entries().size() && !budget.exceeded(); ++i) {
        const ZipDirectoryEntry& entry = archive.entries()[i];
        if (!endsWith(asciiLowered(entry.name), ".dmp")) {
            continue;
        }
        if (summary.dumps.size() == kMostDumpsRead) {
            ++summary.dumpsNotRead;
            continue;
        }
        {
            CZipEntrySource dump(archive, i);
            summary.dumps.push_back(SummaryDump{entry.name, entry.size, readMinidump(dump, &budget), {}, {}});
        }
        walkDump(archive, i, budget, allThreads, summary.dumps.back());
        const MinidumpFacts& facts = summary.dumps.back().facts;
        if (summary.windowsFromDump.empty() && facts.system) {
            summary.windowsFromDump = "Windows NT " + std::to_string(facts.system->major) + "."
                + std::to_string(facts.system->minor) + " build " + std::to_string(facts.system->build) + " (from "
                + entry.name + ")";
        }
    }
}

void readGdiFacts(CZipReader& archive, TriageSummary& summary)
{
    // "Handle,Type,Kernel address", then one line per object.
    std::map<std::string, std::size_t> types;
    bool header = true;
    readEntryLines(archive, "gdi.txt", [&](std::string_view line) {
        const std::size_t first = line.find(',');
        const std::size_t second = line.find(',', first == std::string_view::npos ? first : first + 1);
        if (!header && first != std::string_view::npos && second != std::string_view::npos) {
            const std::string type(line.substr(first + 1, second - first - 1));
            ++types[types.size() < kMostGdiTypes || types.count(type) ? type : std::string("(other types)")];
            ++summary.gdiObjects;
        }
        header = false;
        return true;
    });
    summary.gdiTypes.assign(types.begin(), types.end());
    std::stable_sort(summary.gdiTypes.begin(), summary.gdiTypes.end(),
        [](const auto& a, const auto& b) { return a.second > b.second; });
    CProcessObjectCountsReader processes;
    readEntryLines(archive, "PRT.txt", [&](std::string_view line) {
        processes.addLine(line);
        return true;
    });
    summary.processCounts = processes.processes();
    summary.processesNotShown = processes.notKept();
}

void readClientLogs(CZipReader& archive, TriageSummary& summary)
{
    CClientLogErrors errors;
    for (std::size_t i = 0; i < archive.entries().size(); ++i) {
        const std::string name = archive.entries()[i].name;
        if (!isClientLogEntry(name)) {
            continue;
        }
        if (summary.clientLogs.size() < kMostListed) {
            summary.clientLogs.push_back(name);
        } else {
            ++summary.clientLogsNotListed;
        }
        std::string partial;
        // A damaged log counts the error lines before the damage; telling damage is verify's work,
        // so how the read ended changes nothing here.
        static_cast<void>(archive.read(i, [&](const char* data, std::size_t count) {
            while (count > 0) {
                const auto* end = static_cast<const char*>(std::memchr(data, '\n', count));
                const std::size_t length = end ? static_cast<std::size_t>(end - data) : count;
                partial.append(data, std::min(length, kLongestLogLine - std::min(kLongestLogLine, partial.size())));
                if (!end) {
                    break;
                }
                errors.addLine(name, partial);
                partial.clear();
                data += length + 1;
                count -= length + 1;
            }
            return true;
        }));
        errors.addLine(name, partial);
    }
    summary.errorLines = errors.total();
    summary.lastErrors = errors.newest();
    summary.errorsOverTime = errors.overTime();
}

} // namespace

TriageSummary summariseReport(COpenedReport& report, bool allThreads)
{
    TriageSummary summary;
    CZipReader& archive = report.archive();
    readReportFacts(report, summary);
    readUserFacts(archive, summary);
    CMachineFactsReader machine;
    readEntryLines(archive, "SystemInfo\\SystemInfo.txt", [&](std::string_view line) {
        machine.addLine(line);
        return true;
    });
    summary.machine = machine.facts();
    readDumps(archive, report.budget(), allThreads, summary);
    summary.crashTrace = firstEntryLines(archive, "RawStackTrace.txt", kCrashTraceLines);
    readGdiFacts(archive, summary);
    readClientLogs(archive, summary);
    summary.signature = crashSignature(summary);
    return summary;
}

} // namespace prt
