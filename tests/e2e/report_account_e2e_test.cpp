// What a report says of itself must be so: every entry whole and under a name of its own, and
// everything it meant to hold and does not named in its manifest's left-out list and counted on
// the console, whichever way the material was lost.

#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/scoped_handle.h"
#include "support/zip_reader.h"
#include "tool_run_fixture.h"

namespace prt {

namespace {

using Messages = std::vector<std::string>;
using Json = nlohmann::json;

std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

class ReportAccount : public ToolRunTest {
protected:
    std::wstring report() const { return temp() + L"report.zip"; }

    // Runs the tool as runTool does (its diagnostic log kept for the test), with the test settings
    // given, and reads the report it made.
    std::vector<ZipEntry> run(const std::wstring& args, const EnvironmentOverrides& testSettings = {})
    {
        EnvironmentOverrides overrides = toolTempOverrides(temp());
        overrides.insert(overrides.end(), testSettings.begin(), testSettings.end());
        const std::wstring outputPath = temp() + L"tool-output.txt";
        {
            DiagnosticLogHold log(temp());
            StartedProgram tool = startProgram(testBinaryFolder() + L"VosselPRT.exe",
                L"/flushed /file \"" + report() + L"\" " + args, overrides, outputPath);
            EXPECT_EQ(tool.wait(300000), std::optional<unsigned long>(0));
        }
        console_ = readFileBytes(outputPath).value_or("");
        DeleteFileW(outputPath.c_str());
        auto entries = readZipArchive(report());
        EXPECT_TRUE(entries.has_value()) << "no readable report; the console said: " << console_;
        return entries.value_or(std::vector<ZipEntry>{});
    }

    static Json manifestOf(const std::vector<ZipEntry>& entries)
    {
        const ZipEntry* manifest = findZipEntry(entries, "manifest.json");
        EXPECT_NE(manifest, nullptr) << "the report has no manifest";
        return manifest ? Json::parse(manifest->bytes, nullptr, false) : Json();
    }

    // The reason the manifest gives for leaving path out; empty when it does not list it.
    static std::string leftOutReason(const Json& manifest, const std::wstring& path)
    {
        for (const auto& left : manifest["leftOut"]) {
            if (left["path"] == narrow(path)) {
                return left["reason"];
            }
        }
        return {};
    }

    static const Json* manifestEntry(const Json& manifest, const std::string& name)
    {
        for (const auto& entry : manifest["entries"]) {
            if (entry["name"] == name) {
                return &entry;
            }
        }
        return nullptr;
    }

    // The companion's verdict on the report: its exit code and what it printed.
    std::pair<std::optional<unsigned long>, std::string> verify()
    {
        const std::wstring output = temp() + L"verify-output.txt";
        const auto exitCode = startProgram(testBinaryFolder() + L"VosselPRTDecrypt.exe",
            L"verify \"" + report() + L"\"", {}, output).wait(300000);
        std::string text = readFileBytes(output).value_or("");
        DeleteFileW(output.c_str());
        return {exitCode, text};
    }

    bool consoleSays(const std::string& text) const { return console_.find(text) != std::string::npos; }

    std::string console_;
};

// A read that fails part-way through a log (a bad sector) must not leave the first part of it in
// the report as if it were the log: it is left out and said to be, and the clean-up keeps it.
TEST_F(ReportAccount, ALogWhoseReadFailsPartWayIsLeftOutAndKept)
{
    const std::wstring logs = temp() + L"clientlogs\\";
    const std::string log(3355000, 'v');
    ScopedClientProfile::put(logs + L"vossel.log", log);
    ScopedClientProfile::put(logs + L"vossel.log.1", "the log before it");
    writeIni("[Config]\r\nDeleteLogs=1\r\nVosselLogDirectory=" + narrow(logs) + "\r\n");

    const auto entries = run(L"", {{L"VOSSEL_PRT_TEST_FAILING_READ", L"vossel.log"},
                                     {L"VOSSEL_PRT_TEST_FAILING_READ_AT", L"2097152"}});
    EXPECT_EQ(findZipEntry(entries, "vossel.log"), nullptr);
    ASSERT_NE(findZipEntry(entries, "vossel.log.1"), nullptr);
    const Json manifest = manifestOf(entries);
    EXPECT_EQ(manifestEntry(manifest, "vossel.log"), nullptr);
    EXPECT_EQ(leftOutReason(manifest, logs + L"vossel.log"), "could not be read") << manifest.dump(2);
    EXPECT_TRUE(consoleSays("; 1 entry was left out, the diagnostic log PRT.txt in it names them")) << console_;

    const Messages lines = logMessages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed to read from " + narrow(logs) + "vossel.log"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Log file kept, could not be read: " + narrow(logs) + "vossel.log"),
        lines.end());
    EXPECT_EQ(readFileBytes(logs + L"vossel.log"), log);
    // The log the report holds whole goes, as DeleteLogs asks.
    EXPECT_FALSE(fileExists(logs + L"vossel.log.1"));
}

// A configuration file the client holds without sharing cannot be read, so it cannot be scrubbed:
// it is left out, never shipped as an empty file said to be scrubbed.
TEST_F(ReportAccount, AConfigurationFileHeldWithoutSharingIsLeftOutNotShippedEmpty)
{
    const std::wstring held = profile_.configFolder() + L"\\vossel.properties";
    ScopedClientProfile::put(held, "user=jo\r\npassword=s3cret\r\n");
    ScopedClientProfile::put(profile_.configFolder() + L"\\ldap.properties", "host=ldap\r\n");
    writeIni("[Config]\r\n");

    std::vector<ZipEntry> entries;
    {
        ScopedFileHandle holder(CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder.isValid());
        entries = run(L"");
    }
    EXPECT_EQ(findZipEntry(entries, "Config\\vossel.properties"), nullptr);
    const ZipEntry* other = findZipEntry(entries, "Config\\ldap.properties");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->bytes.empty());
    const Json manifest = manifestOf(entries);
    EXPECT_EQ(manifestEntry(manifest, "Config\\vossel.properties"), nullptr);
    EXPECT_EQ(leftOutReason(manifest, held), "could not be read") << manifest.dump(2);
    EXPECT_TRUE(consoleSays("; 1 entry was left out")) << console_;
    const Messages lines = logMessages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR: Failed to open " + narrow(held)), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Adding " + narrow(held) + " to zip."), lines.end());
}

// A file attached, or in a further folder, named like an entry of the report's own keeps its
// bytes under a name that says where it came from; the report's own entry keeps its name, and the
// companion finds the report whole.
TEST_F(ReportAccount, MaterialNamedLikeTheReportsOwnEntriesGetsNamesOfItsOwn)
{
    const std::wstring logs = temp() + L"clientlogs\\";
    ScopedClientProfile::put(logs + L"vossel.log", "the client's own log");
    const std::wstring downloads = temp() + L"Downloads\\";
    ScopedClientProfile::put(downloads + L"vossel.log", "a log from elsewhere");
    const std::wstring loose = temp() + L"loose\\";
    ScopedClientProfile::put(loose + L"manifest.json", "{\"not\": \"the manifest\"}");
    ScopedClientProfile::put(loose + L"metadata.txt", "not the metadata");
    const std::string settings = "[Config]\r\nVosselLogDirectory=" + narrow(logs) + "\r\n[AdditionalPrtPaths]\r\n="
        + narrow(loose) + "\r\n";

    struct Case {
        std::wstring attached;
        std::string ownName;
        std::string attachedName;
    };
    const std::vector<Case> cases = {
        {downloads + L"vossel.log", "vossel.log", "Attached\\vossel.log"},
        {temp() + L"PRT.txt", "PRT.txt", "Attached\\PRT.txt"},
        {iniPath(), "VosselPRT.ini", "Attached\\VosselPRT.ini"},
    };
    for (const Case& c : cases) {
        writeIni(settings);
        const auto entries = run(L"/attach \"" + c.attached + L"\"");
        const auto names = entryNames(entries);
        std::set<std::string> distinct;
        for (const auto& name : names) {
            std::string folded = name;
            CharUpperBuffA(folded.data(), static_cast<DWORD>(folded.size()));
            EXPECT_TRUE(distinct.insert(folded).second) << name << " twice, attaching " << narrow(c.attached);
        }
        const ZipEntry* own = findZipEntry(entries, c.ownName);
        const ZipEntry* attached = findZipEntry(entries, c.attachedName);
        ASSERT_NE(own, nullptr) << c.ownName;
        ASSERT_NE(attached, nullptr) << c.attachedName;
        if (c.ownName == "vossel.log") {
            EXPECT_EQ(own->bytes, "the client's own log");
            EXPECT_EQ(attached->bytes, "a log from elsewhere");
        }
        const Json manifest = manifestOf(entries);
        const Json* listed = manifestEntry(manifest, c.attachedName);
        ASSERT_NE(listed, nullptr) << manifest.dump(2);
        EXPECT_EQ((*listed)["source"], narrow(c.attached));
        // The further folder's files yield to the report's own names as well.
        EXPECT_NE(findZipEntry(entries, "loose\\manifest.json"), nullptr);
        EXPECT_NE(findZipEntry(entries, "loose\\metadata.txt"), nullptr);
        EXPECT_EQ(manifest["format"], 1);

        const auto [verifyExit, verdict] = verify();
        EXPECT_EQ(verifyExit, std::optional<unsigned long>(0)) << verdict;
        EXPECT_EQ(verdict.find("problem:"), std::string::npos) << verdict;

        // The preview names the material as the report did.
        runTool(L"/preview json /attach \"" + c.attached + L"\"");
        const Json preview = Json::parse(output(), nullptr, false);
        ASSERT_FALSE(preview.is_discarded()) << output();
        const Json* previewed = manifestEntry(preview, c.attachedName);
        ASSERT_NE(previewed, nullptr) << preview.dump(2);
        EXPECT_EQ((*previewed)["source"], narrow(c.attached));
        EXPECT_NE(manifestEntry(preview, "loose\\manifest.json"), nullptr);
    }
}

// An archive with hardly any room left: whatever does not fit is left out, but the manifest that
// accounts for it always has its room, and the companion finds the report whole.
TEST_F(ReportAccount, ANearlyFullArchiveStillCarriesItsManifest)
{
    // A first folder takes most of the room, then ever smaller ones fill what is left until not a
    // few hundred bytes remain for everything after them.
    std::string section = "[AdditionalPrtPaths]\r\nA=" + narrow(temp()) + "fill\\a\r\n";
    ScopedClientProfile::put(temp() + L"fill\\a\\big.bin", noiseBytes(15 * 1024 * 1024, 1));
    for (int step = 0; step <= 20; ++step) {
        wchar_t name[8] = {};
        swprintf(name, 8, L"B%02d", step);
        ScopedClientProfile::put(temp() + L"fill\\" + name + L"\\part.bin", noiseBytes(std::size_t(1) << (20 - step),
            static_cast<unsigned>(step + 2)));
        section += narrow(name) + "=" + narrow(temp()) + "fill\\" + narrow(name) + "\r\n";
    }
    ScopedClientProfile::put(profile_.configFolder() + L"\\vossel.properties", "user=jo\r\n");

    for (const wchar_t* limit : {L"17825792", L"17819792"}) {
        writeIni("[Config]\r\n" + section);
        const auto entries = run(L"", {{L"VOSSEL_PRT_TEST_ARCHIVE_LIMIT", limit}});
        ASSERT_NE(findZipEntry(entries, "A\\big.bin"), nullptr) << narrow(limit);
        const ZipEntry* manifestEntryFound = findZipEntry(entries, "manifest.json");
        if (!manifestEntryFound) {
            // Only acceptable when the console says so; with its room kept it never comes to that.
            EXPECT_TRUE(consoleSays("it holds no manifest.json")) << console_;
            ADD_FAILURE() << "no manifest with the limit " << narrow(limit);
            continue;
        }
        const Json manifest = manifestOf(entries);
        std::size_t noRoom = 0;
        for (const auto& left : manifest["leftOut"]) {
            noRoom += left["reason"] == "no room" ? 1 : 0;
        }
        EXPECT_GT(noRoom, 0u) << narrow(limit) << ": the archive was not full";
        EXPECT_EQ(manifest["entries"].size() + 1, entries.size());
        EXPECT_FALSE(consoleSays("it holds no manifest.json")) << console_;
        const auto [verifyExit, verdict] = verify();
        EXPECT_EQ(verifyExit, std::optional<unsigned long>(0)) << verdict;
        EXPECT_EQ(verdict.find("problem:"), std::string::npos) << verdict;
    }
}

// A write of a working file that fails (a temporary folder full for a moment) leaves that file out
// of the report, with one log line, instead of shipping it empty.
TEST_F(ReportAccount, ACommentFileThatCouldNotBeWrittenIsLeftOut)
{
    writeIni("[Config]\r\n");
    const auto entries = run(L"/summary \"Calls drop\"", {{L"VOSSEL_PRT_TEST_FAILING_WRITE", L"user-comment.txt"}});
    EXPECT_EQ(findZipEntry(entries, "user-comment.txt"), nullptr);
    EXPECT_NE(findZipEntry(entries, "metadata.txt"), nullptr);
    const Json manifest = manifestOf(entries);
    EXPECT_EQ(leftOutReason(manifest, temp() + L"user-comment.txt"), "could not be written") << manifest.dump(2);
    EXPECT_TRUE(consoleSays("; 1 entry was left out")) << console_;
    const Messages lines = logMessages();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& line) { return line.rfind("Failed to write ", 0) == 0; }),
        1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed to write " + tempText() + "user-comment.txt. Error: 112"),
        lines.end());
}

// A further path refused when the settings were read is named in the manifest, with the reason
// the log gives; refused on purpose, it is not counted as lost on the console.
TEST_F(ReportAccount, AFurtherPathNamingAWholeDriveIsListedAsLeftOut)
{
    ScopedClientProfile::put(temp() + L"notes\\n.txt", "notes");
    writeIni("[Config]\r\n[AdditionalPrtPaths]\r\nWholeDrive=C:\\\r\nNotes=" + narrow(temp()) + "notes\r\n");
    const auto entries = run(L"");
    EXPECT_NE(findZipEntry(entries, "Notes\\n.txt"), nullptr);
    const Json manifest = manifestOf(entries);
    EXPECT_EQ(leftOutReason(manifest, L"C:\\"), "names a whole drive") << manifest.dump(2);
    const Messages lines = logMessages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Further path refused, it names a whole drive: WholeDrive=C:\\"),
        lines.end());
    EXPECT_FALSE(consoleSays("left out")) << console_;
}

} // namespace

} // namespace prt
