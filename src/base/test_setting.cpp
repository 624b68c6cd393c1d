/*
 * Reads the test-only environment settings through one buffer of kLongestSetting characters;
 * testSettingNumber and runTestCommand both go through testSetting, so an unset or overlong
 * variable yields 0 or no command at all.
 */
#include "base/test_setting.h"

#include <windows.h>

#include <cwchar>

#include "base/scoped_handle.h"

namespace prt {

namespace {
// A command line naming two paths at most: no setting is longer.
constexpr DWORD kLongestSetting = 4 * MAX_PATH;
} // namespace

std::wstring testSetting(const wchar_t* name)
{
    std::wstring text(kLongestSetting, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, text.data(), kLongestSetting);
    // A result of kLongestSetting or more is the size that would be needed, terminator included,
    // so nothing was copied.
    if (length == 0 || length >= kLongestSetting) {
        return {};
    }
    text.resize(length);
    return text;
}

unsigned long long testSettingNumber(const wchar_t* name)
{
    const std::wstring text = testSetting(name);
    // A leading sign or space is refused here, though wcstoull alone would accept it.
    if (text.empty() || text[0] < L'0' || text[0] > L'9') {
        return 0;
    }
    return std::wcstoull(text.c_str(), nullptr, 10);
}

void runTestCommand(const wchar_t* name)
{
    std::wstring command = testSetting(name);
    if (command.empty()) {
        return;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
            &started)) {
        return;
    }
    ScopedKernelHandle process(started.hProcess);
    ScopedKernelHandle thread(started.hThread);
    WaitForSingleObject(process.get(), 60000);
}

} // namespace prt
