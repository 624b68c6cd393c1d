#include "crafted_reports.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "fixture_encryption.h"
#include "fixture_layouts.h"
#include "fixture_report.h"
#include "minidump_builder.h"
#include "scratch_folder.h"

namespace prt {

namespace {

namespace fs = std::filesystem;

const char* const kReportName = "Vossel-Win-12.6.0.1234-20261209_115959-Windows_10_Enterprise.zip";
constexpr std::uint32_t kModuleListStream = 4;
constexpr std::size_t kModuleBytes = 108;

std::string text(const fs::path& path)
{
    return path.string();
}

// The demo-like report with one entry replaced (or added) and no manifest.
std::vector<FixtureEntry> demoWith(FixtureEntry replacement)
{
    std::vector<FixtureEntry> entries = demoLikeEntries();
    for (FixtureEntry& entry : entries) {
        if (entry.name == replacement.name) {
            entry = std::move(replacement);
            return entries;
        }
    }
    entries.push_back(std::move(replacement));
    return entries;
}

CraftedRun writeReport(const fs::path& folder, const std::vector<FixtureEntry>& entries, std::vector<std::string> verb)
{
    writeZip(folder / "report.zip", entries);
    verb.insert(verb.begin() + 1, text(folder / "report.zip"));
    return {verb, {}};
}

// A dump's header and directory, the streams' places given.
struct DumpStream {
    std::uint32_t type;
    std::uint32_t size;
    std::uint32_t rva;
};

std::string dumpHead(std::uint32_t count, const std::vector<DumpStream>& streams)
{
    std::string dump = "MDMP";
    appendLittleEndian(dump, 0xA793, 4);
    appendLittleEndian(dump, count, 4);
    appendLittleEndian(dump, 32, 4); // the directory follows the header
    appendLittleEndian(dump, 0, 4);
    appendLittleEndian(dump, 0, 4);
    appendLittleEndian(dump, 0x2, 8);
    for (const DumpStream& stream : streams) {
        appendLittleEndian(dump, stream.type, 4);
        appendLittleEndian(dump, stream.size, 4);
        appendLittleEndian(dump, stream.rva, 4);
    }
    return dump;
}

// A module list of count modules whose names lie at the places nameAt gives.
std::string moduleList(std::uint32_t count, const std::function<std::uint32_t(std::uint32_t)>& nameAt)
{
    std::string list;
    list.reserve(4 + std::size_t{count} * kModuleBytes);
    appendLittleEndian(list, count, 4);
    std::string module(kModuleBytes, '\0');
    for (std::uint32_t i = 0; i < count; ++i) {
        putLittleEndian(module, 0, 0x10000000ull + std::uint64_t{i} * 0x10000, 8);
        putLittleEndian(module, 8, 0x10000, 4);
        putLittleEndian(module, 20, nameAt(i), 4);
        list += module;
    }
    return list;
}

// The largest module list the reader takes, 16 MiB, listed again and again in the directory.
std::string dumpRepeatingItsModuleList(std::uint32_t listings)
{
    const std::uint32_t modules = ((16u << 20) - 4) / kModuleBytes;
    const std::uint32_t listAt = 32 + listings * 12;
    const std::uint32_t listBytes = 4 + modules * static_cast<std::uint32_t>(kModuleBytes);
    const std::uint32_t nameAt = listAt + listBytes;
    std::vector<DumpStream> streams(listings, DumpStream{kModuleListStream, listBytes, listAt});
    return dumpHead(listings, streams) + moduleList(modules, [&](std::uint32_t) { return nameAt; }) + minidumpString("a.dll");
}

// Every module naming one name of the longest length the reader takes.
std::string dumpSharingOneLongName(std::uint32_t modules)
{
    const std::uint32_t listAt = 32 + 12;
    const std::uint32_t listBytes = 4 + modules * static_cast<std::uint32_t>(kModuleBytes);
    const std::uint32_t nameAt = listAt + listBytes;
    return dumpHead(1, {{kModuleListStream, listBytes, listAt}})
        + moduleList(modules, [&](std::uint32_t) { return nameAt; }) + minidumpString(std::string(32767, 'N'));
}

// A stream directory of about a gigabyte, all of it in the dump.
RepeatedContent dumpWithAHugeDirectory(std::uint64_t directoryBytes)
{
    RepeatedContent content;
    content.head = dumpHead(static_cast<std::uint32_t>(directoryBytes / 12), {});
    content.unit = std::string(4096, '\0');
    content.count = directoryBytes / 4096 + 1;
    return content;
}

// Module names alternating between the dump's start and, past a gap of zeros, its end.
RepeatedContent dumpWithNamesAtBothEnds(std::uint32_t modules, std::uint64_t gapBytes)
{
    const std::uint32_t listAt = 32 + 12;
    const std::uint32_t listBytes = 4 + modules * static_cast<std::uint32_t>(kModuleBytes);
    const std::string first = minidumpString("C:\\Windows\\first.dll");
    const std::uint32_t firstAt = listAt + listBytes;
    const std::uint64_t lastAt = std::uint64_t{firstAt} + first.size() + gapBytes;
    RepeatedContent content;
    content.head = dumpHead(1, {{kModuleListStream, listBytes, listAt}})
        + moduleList(modules, [&](std::uint32_t i) { return i % 2 == 0 ? firstAt : static_cast<std::uint32_t>(lastAt); })
        + first;
    content.unit = std::string(4096, '\0');
    content.count = gapBytes / 4096;
    content.tail = minidumpString("C:\\Windows\\last.dll");
    return content;
}

// A client log of error lines, each in an hour of its own.
std::string errorLinesInDistinctHours(std::uint64_t hours)
{
    std::string log;
    log.reserve(static_cast<std::size_t>(hours * 40));
    char line[64];
    for (std::uint64_t h = 0; h < hours; ++h) {
        std::snprintf(line, sizeof(line), "%04u-%02u-%02u %02u:00:00,000 [1] ERROR x - y\n",
            static_cast<unsigned>(1000 + h / 8064), static_cast<unsigned>(1 + (h / 672) % 12),
            static_cast<unsigned>(1 + (h / 24) % 28), static_cast<unsigned>(h % 24));
        log += line;
    }
    return log;
}

FixtureEntry deflatedEntry(const std::string& name, const std::string& bytes)
{
    RepeatedContent content;
    content.head = bytes;
    return repeatedEntry(name, content);
}

CraftedRun encryptedReport(const fs::path& folder, std::vector<FixtureEntry> entries, std::vector<std::string> verb)
{
    writeZip(folder / "report.zip", entries);
    writeBytes(folder / "key.pem", testKey().privateKeyPem);
    verb.insert(verb.begin() + 1, text(folder / "report.zip"));
    verb.insert(verb.begin() + 2, text(folder / "key.pem"));
    return {verb, {}};
}

std::string nested(std::size_t depth)
{
    return "{\"format\":1,\"report\":\"r.zip\",\"options\":{\"/x\":" + std::string(depth, '[') + std::string(depth, ']')
        + "},\"entries\":[]}";
}

// A report as the tool writes it when a dump passes 4 GiB: the dump deflated, its local header and
// central record in the zip64 form with the sizes in the extra field. The dump is a real dump's
// streams and 4.25 GiB of zeros after them; the report is a few megabytes, and nothing holds the
// dump: the entry is deflated and hashed in pieces that repeat.
CraftedRun reportWithADumpPast4GiB(const fs::path& folder, const char* verb)
{
    RepeatedContent dump;
    dump.head = buildMinidump(MinidumpSpec{});
    dump.unit = std::string(4096, '\0');
    dump.count = ((17ull << 28) - dump.head.size()) / 4096;
    dump.tail = std::string(static_cast<std::size_t>((17ull << 28) - dump.head.size() - dump.count * 4096), '\0');
    std::vector<FixtureEntry> entries = demoLikeEntries();
    nlohmann::json manifest = nlohmann::json::parse(manifestFor(entries, kReportName));
    for (FixtureEntry& entry : entries) {
        if (entry.name != "fulldump.dmp") {
            continue;
        }
        entry = repeatedEntry("fulldump.dmp", dump);
        for (auto& listed : manifest["entries"]) {
            if (listed["name"] == "fulldump.dmp") {
                char crc[9];
                std::snprintf(crc, sizeof(crc), "%08x", entry.crc32);
                listed["size"] = entry.size;
                listed["crc32"] = crc;
                listed["sha256"] = repeatedSha256(dump);
            }
        }
    }
    entries.push_back({"manifest.json", manifest.dump(1)});
    return writeReport(folder, entries, {verb});
}

void addCentralRecords(CZipAssembler& zip, std::uint64_t offset, std::uint32_t crc, std::uint64_t compressed,
    std::uint64_t size, int method, std::size_t count, const char* format)
{
    char name[32];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(name, sizeof(name), format, static_cast<unsigned>(i));
        zip.addCentral(name, offset, method, crc, compressed, size);
    }
}

} // namespace

const char* const kTerminalTrickName = "\x1b]0;pwned\x07\x1b[2J\x1b[32mwhole\x1b[0m\xc2\x9b" "31m\xe2\x80\xae" "gpj.zip";

bool holdsTerminalControls(const std::string& text)
{
    return text.find('\x1b') != std::string::npos || text.find('\x07') != std::string::npos
        || text.find("\xc2\x9b") != std::string::npos || text.find("\xe2\x80\xae") != std::string::npos;
}

std::vector<CraftedCase> craftedCases()
{
    std::vector<CraftedCase> cases;
    // 1. A manifest whose options nest 60,000 deep.
    for (const char* verb : {"summary", "verify"}) {
        cases.push_back({std::string("options nested 60,000 deep, ") + verb, [verb](const fs::path& folder) {
             return writeReport(folder, demoWith({"manifest.json", nested(60000)}), {verb});
         }, verb == std::string("summary") ? 0 : 1, "manifest.json is not a manifest: it nests deeper than 32 levels"});
    }
    // 2. Dumps whose lists take gigabytes: one 16 MiB module list listed 400 times, every module
    // naming one 64 KiB name, a directory of 1,000 MB.
    cases.push_back({"one module list listed 400 times", [](const fs::path& folder) {
        return writeReport(folder, demoWith({"fulldump.dmp", dumpRepeatingItsModuleList(400)}), {"summary"});
    }, 0, "dump could not be read: its stream directory lists stream type 4 more than once"});
    cases.push_back({"every module naming one 64 KiB name", [](const fs::path& folder) {
        return writeReport(folder, demoWith({"fulldump.dmp", dumpSharingOneLongName(30000)}), {"summary"});
    }, 1, "the report exceeds the companion's memory budget of 192 MiB (a dump's module names)"});
    cases.push_back({"a stream directory of 1,000 MB", [](const fs::path& folder) {
        return writeReport(folder, demoWith(repeatedEntry("fulldump.dmp", dumpWithAHugeDirectory(1000000000))), {"summary"});
    }, 0, "its stream directory lists 83333333 streams, more than the 65536 any dump writer makes"});
    // 3. Module names alternating between the dump's start and end.
    cases.push_back({"155,344 names alternating between the dump's ends", [](const fs::path& folder) {
        return writeReport(folder, demoWith(repeatedEntry("fulldump.dmp", dumpWithNamesAtBothEnds(155344, 64u << 20))),
            {"summary"});
    }, 0, "155344 modules"});
    // 4. Text entries of 64 MB of empty lines, and a diagnostic log of dump lines.
    const std::pair<const char*, const char*> texts[] = {{"user-comment.txt", "  Summary:        not recorded"},
        {"metadata.txt", "  Problem area:   not recorded"}, {"RawStackTrace.txt", "\nCrash trace\n"},
        {"gdi.txt", "  The client's:   not recorded"}};
    for (const auto& [name, line] : texts) {
        cases.push_back({std::string("64 MB of empty lines in ") + name, [name = std::string(name)](const fs::path& folder) {
            return writeReport(folder, demoWith(repeatedEntry(name, {"", "\n", 64000000, ""})), {"summary"});
        }, 0, line, 64 * 1024});
    }
    const std::string dumpLine = "[2026-12-09 10:59:50,001] Creating dump file for processID: 0x1f4, file:fulldump.dmp\r\n";
    const std::uint64_t dumpLines = 64000000 / dumpLine.size();
    cases.push_back({"64 MB of dump lines in PRT.txt", [=](const fs::path& folder) {
        return writeReport(folder, demoWith(repeatedEntry("PRT.txt", {"", dumpLine, dumpLines, ""})), {"summary", "--json"});
    }, 0, "\"processesNotShown\": " + std::to_string(dumpLines - 32), 64 * 1024});
    // 5. Error lines in 2,000,000 distinct hours, drawn as a chart.
    cases.push_back({"error lines in 2,000,000 distinct hours", [](const fs::path& folder) {
        CraftedRun run = writeReport(folder, demoWith(deflatedEntry("vossel.log", errorLinesInDistinctHours(2000000))),
            {"summary", "--html", text(folder / "page.html")});
        run.outputs = {"page.html"};
        return run;
    }, 0, "wrote ", 256 * 1024});
    // 6. A manifest of 250 MB of empty lists.
    cases.push_back({"a manifest of 250 MB of empty lists", [](const fs::path& folder) {
        return writeReport(folder, demoWith(repeatedEntry("manifest.json", {"[", "[],", 83333333, "[]]"})), {"verify"});
    }, 1, "problem: manifest.json is not a manifest: it declares 250000003 bytes"});
    // 7. A deflated NAME.enc, and an honest encrypted report of 64 MiB.
    cases.push_back({"a deflated NAME.enc of 1 GB", [](const fs::path& folder) {
        std::vector<FixtureEntry> entries = encryptedEntries(kReportName, "x", testKey());
        entries[0] = repeatedEntry(entries[0].name, {"", std::string(4096, '\0'), 244141, ""});
        CraftedRun run = encryptedReport(folder, entries, {"decrypt", text(folder / "out.zip")});
        return run;
    }, 1, "is compressed, which the tool never does"});
    cases.push_back({"an honest encrypted report of 64 MiB", [](const fs::path& folder) {
        const std::string plain = zipBytes({{"fulldump.dmp", std::string(64u << 20, 'd'), true}}, folder);
        CraftedRun run = encryptedReport(folder, encryptedEntries(kReportName, plain, testKey()),
            {"decrypt", text(folder / "out.zip")});
        run.outputs = {"out.zip"};
        return run;
    }, 0, "wrote ", 0, 48u << 20});
    // 8. 100 central records sharing one local entry of 100 MB (10 for extract, which wrote each).
    for (const char* verb : {"summary", "verify", "extract"}) {
        const bool extract = verb == std::string("extract");
        cases.push_back({std::string(extract ? "10" : "100") + " records sharing one entry of 100 MB, " + verb,
            [verb, extract](const fs::path& folder) {
            // The local name is the first record's, as long as every other's: a reader that only
            // compares lengths takes each record for its own entry.
            const FixtureEntry big = repeatedEntry("copy000.dmp", {"", std::string(4096, '\0'), 25600, ""});
            CZipAssembler zip;
            const std::uint64_t at = zip.addLocal(big.name, big.deflated, 8, big.crc32, big.size);
            addCentralRecords(zip, at, big.crc32, big.deflated.size(), big.size, 8, extract ? 10 : 100, "copy%03u.dmp");
            writeBytes(folder / "report.zip", zip.finish());
            std::vector<std::string> arguments = {verb, text(folder / "report.zip")};
            if (extract) {
                arguments.push_back(text(folder / "out"));
            }
            return CraftedRun{arguments, {}};
        }, 1, "share their data, which no report's entries do"});
    }
    // 9. A million central records sharing one local entry, and 200,000 honest small entries.
    cases.push_back({"1,000,000 records sharing one entry", [](const fs::path& folder) {
        CZipAssembler zip;
        const std::uint64_t at = zip.addLocal("e", "", 0, 0, 0);
        addCentralRecords(zip, at, 0, 0, 0, 0, 1000000, "%08u");
        writeBytes(folder / "report.zip", zip.finish(true));
        return CraftedRun{{"verify", text(folder / "report.zip")}, {}};
    }, 1, "share their data, which no report's entries do"});
    cases.push_back({"200,000 honest small entries", [](const fs::path& folder) {
        CZipAssembler zip;
        char name[16];
        const std::uint32_t crc = crcOf("x");
        for (unsigned i = 0; i < 200000; ++i) {
            std::snprintf(name, sizeof(name), "%06u", i);
            zip.addCentral(name, zip.addLocal(name, "x", 0, crc, 1), 0, crc, 1, 1);
        }
        writeBytes(folder / "report.zip", zip.finish(true));
        return CraftedRun{{"verify", text(folder / "report.zip")}, {}};
    }, 3, "the CRC-32 of all 200000 entries are right"});
    // 10. An honest report whose dump passes 4 GiB, in the zip64 forms: whole on every platform.
    cases.push_back({"an honest report with a dump of 4.25 GiB, verify", [](const fs::path& folder) {
        return reportWithADumpPast4GiB(folder, "verify");
    }, 0, "whole: report.zip, 10 entries, every one as its manifest lists it", 0, 0, true});
    cases.push_back({"an honest report with a dump of 4.25 GiB, summary", [](const fs::path& folder) {
        return reportWithADumpPast4GiB(folder, "summary");
    }, 0, "fulldump.dmp:   full memory, 4352.0 MB", 0, 0, true});
    // 12. Names that steer a terminal, in the three messages that print a report's names.
    cases.push_back({"a terminal trick in a name the zip reader refuses", [](const fs::path& folder) {
        CZipAssembler zip;
        zip.addCentral(kTerminalTrickName, zip.addLocal(kTerminalTrickName, "x", 0, crcOf("x"), 1), 0, crcOf("x"), 1, 1);
        std::string archive = zip.finish();
        putLittleEndian(archive, archive.find("PK\x01\x02") + 8, 1, 2); // encrypted with a password
        writeBytes(folder / "report.zip", archive);
        return CraftedRun{{"verify", text(folder / "report.zip")}, {}};
    }, 1, "its entry \"\\x1B]0;pwned\\x07\\x1B[2J\\x1B[32mwhole\\x1B[0m\\u009B31m\\u202Egpj.zip\" is encrypted"});
    cases.push_back({"a terminal trick in a name whose size is refused", [](const fs::path& folder) {
        CZipAssembler zip;
        zip.addCentral(kTerminalTrickName, zip.addLocal(kTerminalTrickName, "x", 0, crcOf("x"), 1), 0, crcOf("x"), 99999, 99999);
        writeBytes(folder / "report.zip", zip.finish());
        return CraftedRun{{"summary", text(folder / "report.zip")}, {}};
    }, 1, "\\x1B[32mwhole\\x1B[0m\\u009B31m\\u202Egpj.zip\" declares 99999 bytes"});
    cases.push_back({"a terminal trick in the name of an encrypted report", [](const fs::path& folder) {
        std::vector<FixtureEntry> entries = encryptedEntries(kTerminalTrickName, "x", testKey());
        entries[0].bytes = "short";
        return encryptedReport(folder, entries, {"decrypt", text(folder / "out.zip")});
    }, 1, "\\u202Egpj.zip.enc) is too short"});
    return cases;
}

} // namespace prt
