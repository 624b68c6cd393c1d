/*
 * Tests vosselutils::FileUtils against real files made under a temporary folder. It covers listing
 * files below a folder depth first with an optional filter, testing for files on non-ASCII paths
 * given in UTF-8, taking the last component of a path, renaming over a target, and building the
 * client's folders from the user's folders. A last test checks what EnvironmentUtils gives as the
 * executable's folder.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/lumocoreutils/text.h"
#include "platform/vosselutils/environment_utils.h"
#include "platform/vosselutils/file_utils.h"
#include "support/scoped_temp_folder.h"
#include "support/test_files.h"

namespace prt {

namespace {

using vosselutils::FileUtils;

// A fatal assertion in a void helper only returns from the helper. The test is marked failed, but
// the caller goes on.
void makeFolder(const std::wstring& path)
{
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << GetLastError();
}

TEST(VosselUtilsFiles, FilesBelowAFolderDepthFirstWithSubFoldersWhereTheyStand)
{
    ScopedTempFolder temp;
    const std::wstring logs = temp.path() + L"Logs";
    makeFolder(logs);
    makeFolder(logs + L"\\sub");
    makeFolder(logs + L"\\sub\\deeper");
    makeFolder(logs + L"\\empty");
    ASSERT_TRUE(writeFileBytes(logs + L"\\a.txt", "a"));
    ASSERT_TRUE(writeFileBytes(logs + L"\\sub\\b.txt", "b"));
    ASSERT_TRUE(writeFileBytes(logs + L"\\sub\\deeper\\c.LOG", "c"));
    ASSERT_TRUE(writeFileBytes(logs + L"\\z.txt", "z"));

    // Every spelling of the folder gives the same list, appended to what the list held.
    for (const std::wstring& folder : {logs, logs + L"\\", logs + L"\\*"}) {
        // The list starts with one entry to show results are appended. The expected 5 is that
        // entry plus the four files; the empty sub-folder adds nothing.
        std::vector<std::wstring> files{L"kept"};
        FileUtils::getFilesFromDirectory(folder, L"", files);
        ASSERT_EQ(files.size(), 5u);
        EXPECT_EQ(files[0], L"kept");
        std::vector<std::wstring> found(files.begin() + 1, files.end());
        // The system's order within a folder is its own; depth first means each sub-folder's
        // files stand together, right after each other.
        const auto b = std::find(found.begin(), found.end(), logs + L"\\sub\\b.txt");
        const auto c = std::find(found.begin(), found.end(), logs + L"\\sub\\deeper\\c.LOG");
        ASSERT_NE(b, found.end());
        ASSERT_NE(c, found.end());
        // b.txt and c.LOG are the only files under sub, so depth-first order puts them side by
        // side.
        EXPECT_EQ(std::abs(b - c), 1);
        EXPECT_NE(std::find(found.begin(), found.end(), logs + L"\\a.txt"), found.end());
        EXPECT_NE(std::find(found.begin(), found.end(), logs + L"\\z.txt"), found.end());
    }

    std::vector<std::wstring> filtered;
    // Only c.LOG is expected, matching the filter despite its upper-case extension; the other
    // three names hold no log.
    FileUtils::getFilesFromDirectory(logs + L"\\*", L"log", filtered);
    EXPECT_EQ(filtered, std::vector<std::wstring>{logs + L"\\sub\\deeper\\c.LOG"});

    std::vector<std::wstring> none;
    // A missing folder leaves the list empty rather than failing.
    FileUtils::getFilesFromDirectory(temp.path() + L"missing\\*", L"", none);
    EXPECT_TRUE(none.empty());
}

TEST(VosselUtilsFiles, NonAsciiPathsWorkThroughUtf8)
{
    ScopedTempFolder temp;
    // Non-ASCII letters in the folder name make the lookups below depend on an exact UTF-8 round
    // trip.
    const std::wstring folder = temp.path() + L"J\u00fcrgen \u65e5\u672c";
    makeFolder(folder);
    const std::wstring file = folder + L"\\vossel.log";
    ASSERT_TRUE(writeFileBytes(file, "x"));

    EXPECT_TRUE(FileUtils::fileExists(LumoCoreUtils::toString(file)));
    // fileExists is false for a folder, so it reports files only.
    EXPECT_FALSE(FileUtils::fileExists(LumoCoreUtils::toString(folder)));
    EXPECT_FALSE(FileUtils::fileExists(LumoCoreUtils::toString(folder + L"\\missing.log")));

    std::vector<std::wstring> files;
    FileUtils::getFilesFromDirectory(folder, L"", files);
    EXPECT_EQ(files, std::vector<std::wstring>{file});
}

TEST(VosselUtilsFiles, FileNameIsTheLastComponent)
{
    EXPECT_EQ(FileUtils::getFileName(L"C:\\a\\b\\vossel.log.1"), L"vossel.log.1");
    EXPECT_EQ(FileUtils::getFileName(L"C:/a/b.properties"), L"b.properties");
    EXPECT_EQ(FileUtils::getFileName(L"plain.txt"), L"plain.txt");
    // A path ending in a separator has an empty last component.
    EXPECT_EQ(FileUtils::getFileName(L"C:\\a\\"), L"");
}

TEST(VosselUtilsFiles, RenameReplacesTheTargetAndReportsTheWindowsError)
{
    ScopedTempFolder temp;
    const std::wstring from = temp.path() + L"report.zip";
    const std::wstring to = temp.path() + L"out.zip";
    ASSERT_TRUE(writeFileBytes(from, "new"));
    ASSERT_TRUE(writeFileBytes(to, "old"));

    // 0 means success, and the existing out.zip is replaced rather than reported as an error.
    EXPECT_EQ(FileUtils::wrenameFile(from, to), 0u);
    EXPECT_FALSE(fileExists(from));
    EXPECT_EQ(readFileBytes(to), "new");

    // The Windows error code is passed back as is. The source is gone after the first rename, and
    // the second target's folder does not exist.
    EXPECT_EQ(FileUtils::wrenameFile(from, to), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FileUtils::wrenameFile(to, temp.path() + L"missing\\out.zip"),
        static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
}

TEST(VosselUtilsFiles, ClientFoldersHangOffTheUserFolders)
{
    const std::string local = FileUtils::getUserLocalAppDir();
    const std::string roaming = FileUtils::getUserRoamingDir();
    ASSERT_FALSE(local.empty());
    ASSERT_FALSE(roaming.empty());
    // Both end in a backslash, so the client sub-paths are appended without adding one.
    EXPECT_EQ(local.back(), '\\');
    EXPECT_EQ(roaming.back(), '\\');
    EXPECT_NE(local, roaming);
    EXPECT_EQ(FileUtils::getLocalAppBaseDirectory(), local + "Ormel\\Merovan\\Vossel\\QSK\\");
    // Unlike the local folder, the config folder has no trailing backslash.
    EXPECT_EQ(FileUtils::getConfigDirectory(), roaming + "Ormel\\Merovan\\Vossel\\QSK\\Config");
}

TEST(VosselUtilsEnvironment, LocationOfExecutableIsThisProgramsFolder)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring expected(path);
    // Cut at the last backslash, so the expected folder has no trailing separator.
    expected.resize(expected.find_last_of(L'\\'));
    EXPECT_EQ(vosselutils::EnvironmentUtils::getLocationOfExecutable(), expected);
}

} // namespace

} // namespace prt
