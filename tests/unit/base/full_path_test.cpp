#include "base/full_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_temp_folder.h"
#include "support/test_files.h"

namespace prt {

namespace {

// Returns the 8.3 short form from GetShortPathNameW, or an empty string when the call fails. It
// also returns empty when the result would not fit in MAX_PATH, because the returned length is
// then the buffer size needed.
std::wstring shortPathOf(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

TEST(SamePath, EverySpellingOfOneFileMatchesAndNoOtherFileDoes)
{
    ScopedTempFolder temp;
    // Spaces and a long name make the folder's short name differ from its long one when the volume
    // keeps short names.
    const std::wstring folder = temp.path() + L"A Folder With A Long Name\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring file = folder + L"problem-report-working-file.txt";
    ASSERT_TRUE(writeFileBytes(file, "x"));
    const std::wstring shortFile = shortPathOf(file);
    const std::wstring shortFolder = shortPathOf(folder);
    ASSERT_FALSE(shortFile.empty());
    ASSERT_FALSE(shortFolder.empty());
    ASSERT_NE(shortFile, file); // else the short spelling would prove nothing

    const struct {
        std::wstring a;
        std::wstring b;
        bool same;
    } cases[] = {
        {file, file, true},
        {file, folder + L"PROBLEM-REPORT-WORKING-FILE.TXT", true},
        {file, folder + L"..\\A Folder With A Long Name\\problem-report-working-file.txt", true},
        {file, shortFile, true},
        // A file not made yet, named through the short name of its folder.
        {folder + L"not-made-yet.zip", shortFolder + L"not-made-yet.zip", true},
        {file, folder + L"problem-report-working-file.zip", false},
        {file, folder + L"other.txt", false},
        {file, temp.path() + L"problem-report-working-file.txt", false},
        {file, L"", false},
        // The prefixes that skip the system's parsing, and the host's view of the drive under Wine.
        {file, L"\\\\?\\" + file, true},
        {file, L"\\\\.\\" + file, true},
        {file, unixDriveSpelling(file), true},
        {folder + L"not-made-yet.zip", unixDriveSpelling(folder) + L"NOT-MADE-YET.ZIP", true},
        {folder + L"not-made-yet.zip", unixDriveSpelling(folder) + L"not-made-yet.txt", false},
        {file, unixDriveSpelling(temp.path()) + L"problem-report-working-file.txt", false},
    };
    // The Unix-drive cases only mean something if the conversion gives a spelling at all.
    ASSERT_FALSE(unixDriveSpelling(file).empty());
    for (const auto& c : cases) {
        // The streamed text names the pair when a case fails.
        EXPECT_EQ(isSamePath(c.a, c.b), c.same) << std::string(c.a.begin(), c.a.end()) << " / "
                                                << std::string(c.b.begin(), c.b.end());
        EXPECT_EQ(isSamePath(c.b, c.a), c.same);
    }
}

TEST(SamePath, AnEntryOfAFolderIsKnownThroughEverySpellingOfTheFolder)
{
    ScopedTempFolder temp;
    const std::wstring folder = temp.path() + L"logs\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // The subfolder lets the test tell a direct entry from a nested one, and it makes deeper\.. a
    // real path to resolve.
    ASSERT_TRUE(CreateDirectoryW((folder + L"deeper").c_str(), nullptr));
    const struct {
        std::wstring path;
        bool inside;
        std::wstring name;
    } cases[] = {
        {folder + L"vossel.log.9", true, L"vossel.log.9"},
        {unixDriveSpelling(folder) + L"vossel.log.9", true, L"vossel.log.9"},
        {L"\\\\?\\" + folder + L"vossel.log", true, L"vossel.log"},
        {folder + L"deeper\\..\\vossel.log", true, L"vossel.log"},
        {folder + L"deeper\\vossel.log", false, L""},
        {temp.path() + L"vossel.log", false, L""},
    };
    // A path counts as an entry only when it resolves to a direct child of the folder, through any
    // of its spellings. name then holds the entry's own name, and it stays empty otherwise.
    for (const auto& c : cases) {
        std::wstring name;
        EXPECT_EQ(isEntryOfFolder(c.path, folder, name), c.inside) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(name, c.name) << std::string(c.path.begin(), c.path.end());
    }
}

} // namespace

} // namespace prt
