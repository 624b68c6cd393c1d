/*
 * Checks the helpers that turn settings text into values. parseHexSetting reads hexadecimal
 * numbers, and parseAdditionalPrtPaths reads the name=path lines of a section. takeCutLastLine
 * splits off the unfinished tail of a section read that stopped mid-line, and isDriveRootPath
 * tells paths that name a whole drive or share. The section helper builds input in the form the
 * system returns, with each line ended by a null.
 */
#include "settings/setting_conversions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace prt {

namespace {

TEST(HexSetting, AcceptsAnOptionalPrefixAndStopsAtTheFirstNonDigit)
{
    // Parsing stops at the first non-hex character, so "12g4" gives 0x12, while "zz" and the empty
    // string give 0. "FFFFFFFF" shows that the full 32-bit range fits in unsigned long.
    const std::vector<std::pair<std::wstring, unsigned long>> cases = {
        {L"0x1A", 26}, {L"1A", 26}, {L"1a", 26}, {L"0X1a", 26}, {L"", 0}, {L"zz", 0},
        {L"12g4", 0x12}, {L"FFFFFFFF", 0xFFFFFFFFul}, {L"7ffd1234", 0x7ffd1234ul},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(parseHexSetting(text), value) << text.c_str();
    }
}

// A section as the system returns it: lines joined by nulls, each line ended by one.
std::wstring section(std::initializer_list<std::wstring> lines)
{
    std::wstring text;
    for (const auto& line : lines) {
        text += line;
        text += L'\0';
    }
    return text;
}

TEST(AdditionalPrtPaths, WalksNameEqualsPathLines)
{
    using Paths = std::map<std::wstring, std::wstring>;
    struct Case {
        std::wstring section;
        Paths expected;
    };
    // The path is the text after the last equals sign, so "Logs=C:\a=b" gives "b". Lines with no
    // equals sign are skipped, a repeated name keeps its last value, and an empty value is kept.
    const std::vector<Case> cases = {
        {L"", {}},
        {section({L"Logs=C:\\Logs"}), {{L"Logs", L"C:\\Logs"}}},
        {section({L"Logs=C:\\a=b"}), {{L"Logs", L"b"}}},
        {section({L"no equals sign", L"Dumps=D:\\d"}), {{L"Dumps", L"D:\\d"}}},
        {section({L"Logs=first", L"Other=o", L"Logs=second"}), {{L"Logs", L"second"}, {L"Other", L"o"}}},
        {section({L"Empty=", L"A=x"}), {{L"Empty", L""}, {L"A", L"x"}}},
        {section({L"Contacts=C:\\Users\\J\u00fcrgen\\Contacts\\"}), {{L"Contacts", L"C:\\Users\\J\u00fcrgen\\Contacts\\"}}},
    };
    for (const auto& c : cases) {
        Paths paths;
        parseAdditionalPrtPaths(c.section, paths);
        EXPECT_EQ(paths, c.expected);
    }
}

TEST(AdditionalPrtPaths, KeepsWhatTheMapHeldAndReplacesByName)
{
    // Names already in the map survive, and only names that appear in the section are overwritten.
    std::map<std::wstring, std::wstring> paths{{L"Logs", L"old"}, {L"Kept", L"k"}};
    parseAdditionalPrtPaths(section({L"Logs=new"}), paths);
    EXPECT_EQ(paths, (std::map<std::wstring, std::wstring>{{L"Logs", L"new"}, {L"Kept", L"k"}}));
}

TEST(AdditionalPrtPaths, CutLastLineComesOffWhole)
{
    struct Case {
        std::wstring section, rest, cut;
    };
    // When the text does not end in a null, the tail after the last null is cut off and returned.
    // When it does end in a null, nothing is lost and the cut is empty. A text with no null at all
    // is cut whole.
    const std::vector<Case> cases = {
        {section({L"A=C:\\a", L"B=C:\\b"}) + L"C=C:", section({L"A=C:\\a", L"B=C:\\b"}), L"C=C:"},
        {section({L"A=C:\\a"}), section({L"A=C:\\a"}), L""},
        {L"Only=C:\\Us", L"", L"Only=C:\\Us"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring text = c.section;
        EXPECT_EQ(takeCutLastLine(text), c.cut);
        EXPECT_EQ(text, c.rest);
    }
}

TEST(AdditionalPrtPaths, DriveAndShareRootsAreTold)
{
    // Roots include drive letters with or without separators, and paths whose dot segments climb
    // back to the root. Device-prefixed drives, UNC shares, and trailing dots or spaces after a
    // root count as well.
    for (const wchar_t* root : {L"C:", L"c:\\", L"C:/", L"C:\\\\", L"\\", L"/", L"C:\\.", L"C:\\Users\\..",
             L"C:\\a\\..\\..\\..", L"C:..", L"\\\\?\\C:\\", L"\\\\.\\D:", L"\\\\server\\share", L"\\\\server\\share\\",
             L"//server/share/x/..", L"\\\\?\\UNC\\server\\share\\", L"C:\\...", L"D:\\ "}) {
        EXPECT_TRUE(isDriveRootPath(root)) << root;
    }
    // A folder under a root, a relative path, a drive-relative name and the empty string are not
    // roots. "C:\a\..\b" still ends in a folder.
    for (const wchar_t* folder : {L"", L"C:\\Logs", L"C:Logs", L"C:\\a\\..\\b", L"\\Logs", L"Logs", L"..",
             L"\\\\server\\share\\Logs", L"\\\\?\\C:\\Logs"}) {
        EXPECT_FALSE(isDriveRootPath(folder)) << folder;
    }
}

} // namespace

} // namespace prt
