/*
 * Lays out a summary page as data instead of text. summarySections calls the section functions in
 * a fixed order: report, user and machine, dumps, crash trace and GDI, then client logs. Each one
 * appends a titled section through CSectionBuilder and then rows, line lists and a chart marker to
 * it. A row whose value is empty is still added, and how it shows is left to the renderer
 * (summaryText prints "not recorded"). The file also holds the number formatters sizeForPeople,
 * hex64, hex32 and exceptionLine, which the JSON output uses too.
 */
#include <cstdio>
#include <utility>

#include "decrypt/exception_names.h"
#include "decrypt/triage_summary.h"

namespace prt {

// Binary units with one decimal: 1023 gives "1023 bytes", 1536 gives "1.5 KB", and 1572864 gives
// "1.5 MB".
std::string sizeForPeople(std::uint64_t bytes)
{
    char text[32];
    if (bytes < 1024) {
        std::snprintf(text, sizeof(text), "%llu bytes", static_cast<unsigned long long>(bytes));
    } else if (bytes < 1024 * 1024) {
        std::snprintf(text, sizeof(text), "%.1f KB", static_cast<double>(bytes) / 1024);
    } else {
        std::snprintf(text, sizeof(text), "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
    }
    return text;
}

std::string hex64(std::uint64_t value)
{
    char text[24];
    // Always sixteen upper-case hex digits, zero-padded: 0x1400 prints as "0x0000000000001400".
    std::snprintf(text, sizeof(text), "0x%016llX", static_cast<unsigned long long>(value));
    return text;
}

std::string hex32(std::uint32_t value)
{
    char text[16];
    // Always eight upper-case hex digits, zero-padded.
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

std::string exceptionLine(const MinidumpFacts& facts)
{
    if (!facts.exception) {
        return "no exception recorded";
    }
    const MinidumpException& exception = *facts.exception;
    const std::string name = exceptionName(exception.code);
    std::string line = hex32(exception.code) + (name.empty() ? "" : " " + name) + " at " + hex64(exception.address)
        + ", thread " + std::to_string(exception.threadId);
    if (const MinidumpModule* module = moduleAt(facts, exception.address)) {
        char offset[24];
        // Here the offset has no padding: address 0x1400 in a module based at 0x1000 gives
        // "+0x400".
        std::snprintf(offset, sizeof(offset), "+0x%llX", static_cast<unsigned long long>(exception.address - module->base));
        line += ", in " + moduleFileName(module->name) + offset;
    } else {
        line += ", in no module of the dump";
    }
    return line;
}

namespace {

// Holds a reference to the caller's vector. row, lines and chart all append to the last section,
// so section must be called before any of them.
class CSectionBuilder {
public:
    explicit CSectionBuilder(std::vector<SummarySection>& page) : page_(page) {}
    void section(const std::string& title) { page_.push_back({title, {}}); }
    void row(const std::string& label, const std::string& value)
    {
        page_.back().blocks.push_back({SummaryBlock::Kind::row, label, value, {}});
    }
    // lines, or the one line "none" in its place when there are none.
    void lines(std::vector<std::string> lines, const std::string& none)
    {
        // The "none" text travels in the block's label field; the renderer shows it only when the
        // list is empty.
        page_.back().blocks.push_back({SummaryBlock::Kind::lines, none, "", std::move(lines)});
    }
    void chart() { page_.back().blocks.push_back({SummaryBlock::Kind::chart, "", "", {}}); }

private:
    std::vector<SummarySection>& page_;
};

std::string joined(const std::vector<std::string>& items, const char* separator = "; ")
{
    std::string text;
    for (const std::string& item : items) {
        // The separator is left out whenever the text so far is empty, so leading empty items
        // vanish: {"", "a"} joins to "a".
        text += (text.empty() ? "" : separator) + item;
    }
    return text;
}

void reportSection(const TriageSummary& s, CSectionBuilder& page)
{
    page.section("Report");
    page.row("Name", s.reportName + (s.encrypted ? " (encrypted)" : ""));
    // The row stays empty (not recorded) without a version, even if the tool's name is known; with
    // a version but no name, "VosselPRT" stands in.
    page.row("Tool", s.toolVersion.empty() ? "" : (s.tool.empty() ? "VosselPRT" : s.tool) + " " + s.toolVersion);
    page.row("Client version", s.clientVersion);
    // Only the start time decides whether the row is filled.
    page.row("Time", s.started.empty() ? "" : s.started + " to " + s.ended);
    page.row("Entries", std::to_string(s.entries) + ", " + sizeForPeople(s.contentBytes) + " (report file "
        + sizeForPeople(s.archiveBytes) + ")");
    // One Manifest row for no manifest or a manifest problem, or "nothing" when it lists no
    // left-out file. Any left-out items are then still listed, followed by a count of those not
    // shown.
    if (!s.hasManifest) {
        page.row("Manifest", "none: an older report, so what was left out is not recorded");
    } else if (!s.manifestProblem.empty()) {
        page.row("Manifest", s.manifestProblem);
    } else if (s.leftOut.empty()) {
        page.row("Left out", "nothing");
    }
    for (const ManifestLeftOut& item : s.leftOut) {
        page.row("Left out", item.path + " (" + item.reason + ")");
    }
    if (s.leftOutNotShown > 0) {
        page.row("Left out", "and " + std::to_string(s.leftOutNotShown) + " more");
    }
}

void userAndMachineSections(const TriageSummary& s, CSectionBuilder& page)
{
    page.section("User");
    page.row("Summary", s.userSummary);
    page.row("Comments", s.userComments);
    page.row("Contact", s.userContact);
    page.row("Problem area", s.problemArea);

    page.section("Machine");
    page.row("Windows", s.machine.windows.empty() ? s.windowsFromDump : s.machine.windows);
    page.row("Memory", s.machine.memory);
    page.row("Processor", s.machine.processor);
    // The monitors' names follow the main monitor's text in brackets, for example "Primary (A;
    // B)".
    page.row("Monitor", s.machine.monitor + (s.machine.monitors.empty() ? "" : " (" + joined(s.machine.monitors) + ")"));
    page.row("Audio devices", joined(s.machine.audio));
    page.row("Video devices", joined(s.machine.video));
}

// "#0 OrmelVossel.exe!OrmelCrashTouch+0x4", innermost first, each frame found by scanning said so.
std::vector<std::string> stackLines(const StackWalk& walk)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < walk.frames.size(); ++i) {
        lines.push_back("#" + std::to_string(i) + " " + frameName(walk.frames[i])
            + (walk.frames[i].scanned ? " (found by scanning)" : ""));
    }
    return lines;
}

void dumpSection(const TriageSummary& s, CSectionBuilder& page)
{
    page.section("Dumps");
    if (s.dumps.empty()) {
        // The "no dump" line appears only when the report has no dump at all; the Signature row
        // appears only when it has one.
        page.lines({}, "no dump in the report");
    }
    for (const SummaryDump& dump : s.dumps) {
        if (!dump.facts.ok) {
            page.row(dump.entry, sizeForPeople(dump.size) + ", dump could not be read: " + dump.facts.why);
            continue;
        }
        std::string facts = minidumpKind(dump.facts) + ", " + sizeForPeople(dump.size);
        if (dump.facts.processId) {
            facts += ", process " + std::to_string(*dump.facts.processId);
        }
        const auto counted = [](std::size_t count, const std::string& what) {
            // Plural by count: 1 gives "1 thread", 0 gives "0 threads".
            return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
        };
        page.row(dump.entry, facts + ", " + counted(dump.facts.threads, "thread") + ", "
            + counted(dump.facts.modules.size(), "module"));
        page.row(dump.entry + " exception", exceptionLine(dump.facts));
        if (!dump.walkProblem.empty()) {
            page.row(dump.entry + " stack", "not walked: " + dump.walkProblem);
        }
        // Each walk adds a heading row, labelled with the dump's entry name, and then its frame
        // lines, so several dumps' stacks stay apart.
        for (const StackWalk& walk : dump.stacks) {
            page.row(dump.entry + " stack", "thread " + std::to_string(walk.threadId) + ", "
                + std::to_string(walk.frames.size()) + (walk.frames.size() == 1 ? " frame" : " frames")
                + ", the walk ended: " + walk.end);
            page.lines(stackLines(walk), "no frame");
        }
    }
    if (s.dumpsNotRead > 0) {
        page.row("More dumps", "and " + std::to_string(s.dumpsNotRead) + " more, not read");
    }
    if (!s.dumps.empty()) {
        page.row("Signature", s.signature.empty() ? "no crash" : s.signature);
    }
}

void crashAndGdiSections(const TriageSummary& s, CSectionBuilder& page)
{
    page.section("Crash trace");
    page.lines(s.crashTrace, "no crash trace in the report");

    page.section("GDI objects");
    std::vector<std::string> types;
    for (const auto& [type, count] : s.gdiTypes) {
        types.push_back(type + " " + std::to_string(count));
    }
    // A zero count leaves the row empty, shown as not recorded. Otherwise it reads like "120
    // (Bitmap 40, Brush 80)".
    page.row("The client's", s.gdiObjects == 0 ? "" : std::to_string(s.gdiObjects) + " (" + joined(types, ", ") + ")");
    // A negative value marks a count that was not in the log, so it shows as "not logged" rather
    // than a number.
    const auto count = [](long long value) { return value < 0 ? std::string("not logged") : std::to_string(value); };
    for (const ProcessObjectCounts& process : s.processCounts) {
        page.row("Process " + process.processId, "GDI " + count(process.gdi) + ", USER " + count(process.user)
            + ", handles " + count(process.handles) + " (" + process.dumpFile + ")");
    }
    if (s.processesNotShown > 0) {
        page.row("More processes", "and " + std::to_string(s.processesNotShown) + " more");
    }
}

void logSection(const TriageSummary& s, CSectionBuilder& page)
{
    page.section("Client log errors");
    page.row("Logs", joined(s.clientLogs)
        + (s.clientLogsNotListed > 0 ? "; and " + std::to_string(s.clientLogsNotListed) + " more" : ""));
    // Without any client log the row stays empty, so a report with no logs is not shown as having
    // zero error lines.
    page.row("Error lines", s.clientLogs.empty() ? "" : std::to_string(s.errorLines));
    // The chart block carries no data of its own; it marks where the chart goes, between the
    // counts and the last error lines.
    page.chart();
    std::vector<std::string> last;
    for (const LogErrorLine& line : s.lastErrors) {
        last.push_back(line.log + ": " + line.text);
    }
    page.lines(last, "no error lines");
}

} // namespace

std::vector<SummarySection> summarySections(const TriageSummary& summary)
{
    std::vector<SummarySection> sections;
    CSectionBuilder page(sections);
    reportSection(summary, page);
    userAndMachineSections(summary, page);
    dumpSection(summary, page);
    crashAndGdiSections(summary, page);
    logSection(summary, page);
    return sections;
}

} // namespace prt
