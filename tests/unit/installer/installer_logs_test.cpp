/*
 * Tests how MSI installer logs are found: isInstallerMsiLogName picks candidate names, and
 * CInstallerLogSearch lists a folder, orders files newest first and returns the newest candidate
 * whose UTF-16 text names kInstallerProductCode; readFileAsWideText and fileTextContains read that
 * text. The fixture's put writes a file with a set modification time, so the newest-first order is
 * under the test's control. CInstallerLogs is checked for its installer log path and for a search
 * in the folder TMP points to, which repeats until a log is found and then keeps that result.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/installer_logs.h"
#include "installer/installer_log_search.h"
#include "installer/wide_text_reader.h"
#include "support/scoped_temp_folder.h"
#include "support/test_files.h"

namespace prt {

namespace {

// Encodes as little-endian UTF-16, low byte first: L"A" becomes 'A' then a zero byte; each wchar_t
// is taken as one 16-bit unit.
std::string utf16(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

const std::wstring kCode = kInstallerProductCode;

class InstallerLogs : public ::testing::Test {
protected:
    // Writes the file and gives it a modification time minutesAgo before a fixed moment.
    std::wstring put(const std::wstring& name, const std::string& bytes, int minutesAgo = 0)
    {
        const std::wstring path = temp_.path() + name;
        EXPECT_TRUE(writeFileBytes(path, bytes));
        HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        ULARGE_INTEGER when = {};
        // FILETIME counts 100-nanosecond units, so one minute is 60 × 10,000,000 = 600,000,000;
        // minutesAgo 10 sets the time 6,000,000,000 units before the fixed moment.
        when.QuadPart = 133500000000000000ull - static_cast<unsigned long long>(minutesAgo) * 600000000ull;
        const FILETIME time = {when.LowPart, when.HighPart};
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
        CloseHandle(file);
        return path;
    }

    std::wstring search()
    {
        CInstallerLogSearch library;
        std::vector<std::wstring> files = library.getFilesInFolder(temp_.path());
        // Returns an empty string when no candidate names the product code.
        return library.findProductMsiLog(files);
    }

    ScopedTempFolder temp_;
};

TEST(InstallerLogName, MatchesTheWholeNameInAnyCase)
{
    // A candidate is MSI, then one or more letters or digits, then .LOG, as the whole name in any
    // case: an empty middle, a dot in the middle, a trailing suffix, a leading prefix or another
    // extension are refused.
    const struct {
        const wchar_t* name;
        bool candidate;
    } cases[] = {
        {L"MSI1a2b3.LOG", true}, {L"msi1a2b3.log", true}, {L"Msi1a2b3.Log", true}, {L"MSI.LOG", false},
        {L"MSI1.2.LOG", false}, {L"MSI1a2b3.LOG.bak", false}, {L"xMSI1a2b3.LOG", false}, {L"MSI1a2b3.txt", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isInstallerMsiLogName(c.name), c.candidate) << std::string(c.name, c.name + wcslen(c.name));
    }
}

TEST_F(InstallerLogs, OnlyCandidatesThatNameTheProductCodeAreFound)
{
    // A byte-order mark and the product code in UTF-16, the form a log must have to be found.
    const std::string mentions = utf16(L"\xFEFF=== Logging started\r\nProductCode = " + kCode + L"\r\n");
    // Names that are not candidates are ignored even though their text names the code.
    for (const wchar_t* name : {L"MSI.LOG", L"MSI1.2.LOG", L"MSI1a2b3.LOG.bak", L"xMSI1a2b3.LOG"}) {
        put(name, mentions, 0);
    }
    // A folder with a candidate name is not a file and is skipped.
    ASSERT_TRUE(CreateDirectoryW((temp_.path() + L"MSI9newest.LOG").c_str(), nullptr));
    // Only an exact-case UTF-16 match counts: the lower-case code, the code in 8-bit text and a
    // different code are all refused.
    put(L"MSIlower.LOG", utf16(L"ProductCode = {3c0e7d52-9a41-4b6e-8f20-71d5a6c9b314}"), 1);
    put(L"MSInarrow.LOG", "ProductCode = {3C0E7D52-9A41-4B6E-8F20-71D5A6C9B314}", 2);
    put(L"MSIother.LOG", utf16(L"ProductCode = {00000000-0000-0000-0000-000000000000}"), 3);
    EXPECT_EQ(search(), L"");

    // Names match in any case; the older of two matching logs is returned only until a newer one
    // appears.
    const std::wstring older = put(L"msi1a2b3.log", mentions, 20);
    EXPECT_EQ(search(), older);
    const std::wstring newer = put(L"Msizzzz.Log", mentions, 10);
    EXPECT_EQ(search(), newer);
}

TEST_F(InstallerLogs, FilesAreOrderedNewestFirstAndAVanishedFileLast)
{
    const std::wstring a = put(L"a.txt", "a", 30);
    const std::wstring b = put(L"b.txt", "b", 10);
    const std::wstring c = put(L"c.txt", "c", 20);
    std::vector<std::wstring> files = {temp_.path() + L"gone.txt", a, b, c};
    // findProductMsiLog sorts the vector it is given in place, newest first; a file that no longer
    // exists has no time and goes last.
    CInstallerLogSearch().findProductMsiLog(files);
    EXPECT_EQ(files, (std::vector<std::wstring>{b, c, a, temp_.path() + L"gone.txt"}));
    EXPECT_TRUE(isNewerFile(b, a));
    EXPECT_FALSE(isNewerFile(a, b));
    // An existing file counts as newer than a missing one, and a missing file is never newer.
    EXPECT_TRUE(isNewerFile(a, temp_.path() + L"gone.txt"));
    EXPECT_FALSE(isNewerFile(temp_.path() + L"gone.txt", a));
}

TEST_F(InstallerLogs, FileTextIsReadAsLittleEndianUnitsUpToTheFirstZero)
{
    // Bytes are paired into little-endian units and read up to the first zero unit: an odd last
    // byte is dropped, the byte-order mark stays as a character, and a zero byte paired with a
    // non-zero one ends nothing.
    const struct {
        const char* name;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"empty", "", L""},
        {"single byte", "A", L""},
        {"odd length drops its last byte", std::string("A\0B\0C", 5), L"AB"},
        {"byte-order mark stays", std::string("\xFF\xFE" "A\0", 4), L"\xFEFF" L"A"},
        {"stops at a zero unit", std::string("A\0\0\0B\0", 6), L"A"},
        {"a zero byte inside a unit is kept", std::string("\0\x01", 2), L"\x0100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readFileAsWideText(put(L"text.bin", c.bytes)), c.text) << c.name;
    }
    // A file that cannot be opened reads as empty text.
    EXPECT_EQ(readFileAsWideText(temp_.path() + L"missing.bin"), L"");
}

TEST_F(InstallerLogs, TextIsSearchedPieceByPieceAndAcrossTheirEnds)
{
    const std::wstring needle = L"{3C0E}";
    const struct {
        const char* name;
        std::string bytes;
        bool found;
    } cases[] = {
        {"at the start", utf16(L"{3C0E} and more"), true},
        {"at the very end", utf16(L"some text before {3C0E}"), true},
        {"after a byte-order mark", std::string("\xFF\xFE") + utf16(L"x{3C0E}"), true},
        {"only in part", utf16(L"some text before {3C0"), false},
        {"after the zero that ends the text", utf16(L"text") + std::string(2, '\0') + utf16(L"{3C0E}"), false},
        {"in another case", utf16(L"{3c0e}"), false},
        {"one byte off the units", "x" + utf16(L"{3C0E}"), false},
        {"odd length, the last byte dropped", utf16(L"{3C0E}") + "x", true},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        const std::wstring path = put(L"text.bin", c.bytes);
        // Odd piece sizes split units across reads and small ones split the needle, so each case
        // must give the same result whatever the piece size, including the default
        // kWideTextPieceBytes.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, kWideTextPieceBytes}) {
            EXPECT_EQ(fileTextContains(path, needle, piece), c.found) << c.name << ", pieces of " << piece;
        }
    }
    EXPECT_FALSE(fileTextContains(temp_.path() + L"missing.bin", needle));
    // Whole text read the same way, as the search sees it.
    EXPECT_EQ(readFileAsWideText(put(L"text.bin", utf16(L"ab") + std::string(2, '\0') + "cd")), L"ab");
}

TEST_F(InstallerLogs, InstallerLogPathIsNamedEvenWithoutTheFile)
{
    CInstallerLogs logs;
    const std::wstring path = logs.getInstallerLogPath();
    EXPECT_GT(path.size(), std::wstring(L"\\OrmelVosselInstaller.LOG").size());
    // The last 25 characters are the backslash and the file name; the path is given whether or not
    // the file exists, and stays the same on a second call.
    EXPECT_EQ(path.substr(path.size() - 25), L"\\OrmelVosselInstaller.LOG");
    EXPECT_EQ(logs.getInstallerLogPath(), path);
}

TEST_F(InstallerLogs, SearchInTheTemporaryFolderIsRepeatedUntilALogIsFound)
{
    wchar_t saved[MAX_PATH + 1] = {};
    // Keeps the old TMP so it can be restored; the search looks in the folder TMP names.
    GetEnvironmentVariableW(L"TMP", saved, MAX_PATH + 1);
    SetEnvironmentVariableW(L"TMP", temp_.path().c_str());

    CInstallerLogs logs;
    EXPECT_EQ(logs.findInstallerMsiLog(), L"");
    const std::wstring found = put(L"MSI77aa.LOG", utf16(L"ProductCode = " + kCode), 5);
    EXPECT_EQ(logs.findInstallerMsiLog(), found);
    // Once found, the path is kept for the rest of the report.
    put(L"MSI88bb.LOG", utf16(L"ProductCode = " + kCode), 1);
    EXPECT_EQ(logs.findInstallerMsiLog(), found);

    // An empty saved value means TMP was not set, so it is removed again rather than set to empty
    // text.
    SetEnvironmentVariableW(L"TMP", saved[0] ? saved : nullptr);
}

} // namespace

} // namespace prt
