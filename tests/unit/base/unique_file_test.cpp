/*
 * Tests the naming of staging files. stagingFileOwner is given a file name and the final name, and
 * is expected to give back the process id only when the name follows the tool's own pattern
 * exactly. createFileBeside is checked to produce a name that parses back to the current process.
 */
#include "base/unique_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace prt {

namespace {

TEST(StagingNames, OnlyTheToolsOwnNamingTellsTheRunThatMadeAFile)
{
    // 4294967295 is the largest unsigned long on Windows, so the next value is rejected rather
    // than wrapped. Letter case is ignored. A missing counter, a missing id, a non-digit, or an
    // extra suffix gives nullopt.
    const struct {
        const wchar_t* name;
        std::optional<unsigned long> owner;
    } cases[] = {
        {L"r.zip.1234-1.partial", 1234ul},
        {L"R.ZIP.1234-17.PARTIAL", 1234ul},
        {L"r.zip.4294967295-2.partial", 4294967295ul},
        {L"r.zip.4294967296-2.partial", std::nullopt},
        {L"r.zip.1234.partial", std::nullopt},
        {L"r.zip.1234-.partial", std::nullopt},
        {L"r.zip.-1.partial", std::nullopt},
        {L"r.zip.12a4-1.partial", std::nullopt},
        {L"r.zip.1234-1.partial.txt", std::nullopt},
        {L"r.zip.backup.partial", std::nullopt},
        {L"other.zip.1234-1.partial", std::nullopt},
        {L"r.zip", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stagingFileOwner(c.name, L"r.zip"), c.owner) << std::string(c.name, c.name + wcslen(c.name));
    }
}

TEST(StagingNames, AFileMadeBesideAFinalPathIsNamedForThisProcess)
{
    wchar_t folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring finalPath = std::wstring(folder) + L"staging-name-test.zip";
    UniqueFile made = createFileBeside(finalPath, GENERIC_WRITE, 0);
    ASSERT_TRUE(made.file.isValid());
    // The file was opened with share mode 0, so its handle is closed first or DeleteFileW would
    // fail on it.
    made.file.reset();
    // Only the part after the last backslash is passed, since stagingFileOwner works on names, not
    // paths.
    const std::wstring name = made.path.substr(made.path.find_last_of(L'\\') + 1);
    EXPECT_EQ(stagingFileOwner(name, L"staging-name-test.zip"), std::optional<unsigned long>(GetCurrentProcessId()));
    DeleteFileW(made.path.c_str());
}

} // namespace

} // namespace prt
