/*
 * Checks how testSetting and testSettingNumber read one named environment variable. Each case sets
 * the variable and compares the reading. TearDown removes the variable, so no case or later test
 * sees a value left behind.
 */
#include "base/test_setting.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace prt {

namespace {

constexpr wchar_t kName[] = L"VOSSEL_PRT_TEST_UNIT_SETTING";

class TestSetting : public ::testing::Test {
protected:
    // Passing null to SetEnvironmentVariableW deletes the variable, so the next test starts with
    // it unset.
    void TearDown() override { SetEnvironmentVariableW(kName, nullptr); }
};

TEST_F(TestSetting, OnlyAPositiveWholeNumberCounts)
{
    const struct {
        const wchar_t* text; // null: not set
        // Expected result of testSettingNumber: 0 stands for every rejected text, so "0" itself
        // reads the same as an unset variable.
        unsigned long long number;
    } cases[] = {
        {nullptr, 0}, {L"", 0}, {L"250", 250}, {L"4294967296", 4294967296ull}, {L"0", 0}, {L"-5", 0},
        {L" 7", 0}, {L"abc", 0},
    };
    for (const auto& c : cases) {
        SetEnvironmentVariableW(kName, c.text);
        EXPECT_EQ(testSettingNumber(kName), c.number) << (c.text ? c.text : L"(not set)");
    }
}

TEST_F(TestSetting, APathComesBackWholeAndAnOverlongOneNotAtAll)
{
    SetEnvironmentVariableW(kName, L"C:\\Some Folder\\systeminfo.exe");
    EXPECT_EQ(testSetting(kName), L"C:\\Some Folder\\systeminfo.exe");
    // A command line naming two long paths still fits; far more does not.
    const std::wstring command = L"cmd /c copy " + std::wstring(MAX_PATH, L'a') + L" " + std::wstring(MAX_PATH, L'b');
    SetEnvironmentVariableW(kName, command.c_str());
    EXPECT_EQ(testSetting(kName), command);
    // 4 * MAX_PATH + 10 is 1050 characters, well past the 533 of the command above, and the whole
    // value is expected to be dropped rather than cut short.
    SetEnvironmentVariableW(kName, std::wstring(4 * MAX_PATH + 10, L'x').c_str());
    EXPECT_EQ(testSetting(kName), L"");
}

} // namespace

} // namespace prt
