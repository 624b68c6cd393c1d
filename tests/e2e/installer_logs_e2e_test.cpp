/*
 * End-to-end tests that lay out installer logs in the temporary folder, run the tool with /flushed
 * /file, and read back the zip it writes. The first test checks which installer logs end up at the
 * archive's tail and in what order, ahead of PRT.txt and manifest.json. The second writes a 512
 * MiB log that is newer than the matching one, so it is searched first. While the tool runs, the
 * test polls the tool's peak working set to bound how much memory that search takes. backdate and
 * writeLargeText prepare the files for the second test.
 */
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/scoped_handle.h"
#include "support/zip_reader.h"
#include "tool_run_fixture.h"

namespace prt {

namespace {

using Names = std::vector<std::string>;

using InstallerLogsInReport = ToolRunTest;

TEST_F(InstallerLogsInReport, BothInstallerLogsGoInBeforeTheDiagnosticLog)
{
    writeIni("[Config]\r\n");
    const std::string msiLog = utf16Bytes("=== Verbose logging started\r\nProductCode = {3C0E7D52-9A41-4B6E-8F20-71D5A6C9B314}\r\n");
    ASSERT_TRUE(writeFileBytes(temp() + L"OrmelVosselInstaller.LOG", "installer log"));
    ASSERT_TRUE(writeFileBytes(temp() + L"MSI4f2a9.LOG", msiLog));
    ASSERT_TRUE(writeFileBytes(temp() + L"MSI5b3c1.LOG", utf16Bytes("ProductCode = {another product}")));
    const std::wstring output = temp() + L"report.zip";

    runTool(L"/flushed /file \"" + output + L"\"");

    const auto entries = readZipArchive(output);
    ASSERT_TRUE(entries.has_value());
    const Names names = entryNames(*entries);
    // At least four entries are needed before the last four can be sliced off; the MSI5b3c1 log
    // must not be among them.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(Names(names.end() - 4, names.end()),
        (Names{"OrmelVosselInstaller.LOG", "MSI4f2a9.LOG", "PRT.txt", "manifest.json"}));
    // The entry third from the end is the MSI4f2a9 log, so its bytes must equal the UTF-16 text
    // that was written.
    EXPECT_EQ((*entries)[names.size() - 3].bytes, msiLog);
}

// Sets the file's last writing to hoursAgo before now.
bool backdate(const std::wstring& path, int hoursAgo)
{
    ScopedFileHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER when = {{now.dwLowDateTime, now.dwHighDateTime}};
    // FILETIME counts 100 ns units, so one hour is 3600 × 10^7 = 36,000,000,000 units; hoursAgo 1
    // moves the time back by exactly that.
    when.QuadPart -= static_cast<unsigned long long>(hoursAgo) * 36000000000ull;
    const FILETIME time = {when.LowPart, when.HighPart};
    // The handle is checked here, so a file that could not be opened yields false without calling
    // SetFileTime.
    return file && SetFileTime(file.get(), nullptr, nullptr, &time);
}

// A file of size bytes that repeat "AB": text of the unit U+4241 without end, and no zero in it.
bool writeLargeText(const std::wstring& path, std::uint64_t size)
{
    ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    std::string piece(1024 * 1024, 'A');
    for (size_t i = 1; i < piece.size(); i += 2) {
        piece[i] = 'B';
    }
    // The file is written in whole 1 MiB pieces until at least size bytes are written. For 512 MiB
    // that is 512 writes; a size that is not a multiple of 1 MiB is rounded up.
    for (std::uint64_t done = 0; file && done < size; done += piece.size()) {
        DWORD written = 0;
        if (!WriteFile(file.get(), piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr)
            || written != piece.size()) {
            return false;
        }
    }
    // If the handle never opened, the loop did not run and this returns false.
    return file.isValid();
}

TEST_F(InstallerLogsInReport, ALargeLogOfAnotherProductIsPassedOverInBoundedMemory)
{
    writeIni("[Config]\r\n");
    const std::string msiLog = utf16Bytes("ProductCode = {3C0E7D52-9A41-4B6E-8F20-71D5A6C9B314}\r\n");
    ASSERT_TRUE(writeFileBytes(temp() + L"MSI4f2a9.LOG", msiLog));
    ASSERT_TRUE(backdate(temp() + L"MSI4f2a9.LOG", 1));
    // Newer, so it is searched first: a verbose log of another product.
    constexpr std::uint64_t kLarge = 512ull * 1024 * 1024;
    ASSERT_TRUE(writeLargeText(temp() + L"MSI9c8d7.LOG", kLarge));
    const std::wstring output = temp() + L"report.zip";

    DiagnosticLogHold keptLog(temp());
    StartedProgram tool = startProgram(testBinaryFolder() + L"VosselPRT.exe", L"/flushed /file \"" + output + L"\"",
        toolTempOverrides(temp()));
    ScopedKernelHandle watched(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, tool.processId()));
    ASSERT_TRUE(watched);
    // The most memory the tool has held, as seen while it runs: the system keeps the peak, so a
    // look at any moment after the search tells what the search took.
    SIZE_T peak = 0;
    std::optional<unsigned long> exitCode;
    const ULONGLONG giveUp = GetTickCount64() + 300000;
    // The loop polls every 5 ms until the tool exits or 300 s pass. On timeout exitCode stays
    // empty, and the assertion below fails.
    while (!(exitCode = tool.wait(5)) && GetTickCount64() < giveUp) {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof(counters);
        if (GetProcessMemoryInfo(watched.get(), &counters, sizeof(counters))) {
            peak = std::max(peak, counters.PeakWorkingSetSize);
        }
    }
    std::printf("[ measured ] the tool's peak working set: %.1f MB\n", peak / 1048576.0);
    ASSERT_EQ(exitCode, std::optional<unsigned long>(0));

    EXPECT_GT(peak, 0u);
    // kLarge / 4 is 128 MiB, so the search must not hold anything close to the whole file at once.
    EXPECT_LT(peak, kLarge / 4);
    const auto entries = readZipArchive(output);
    ASSERT_TRUE(entries.has_value());
    const Names names = entryNames(*entries);
    ASSERT_GE(names.size(), 3u);
    // The large log has no matching product, so only MSI4f2a9.LOG comes before the diagnostic log
    // and manifest.
    EXPECT_EQ(Names(names.end() - 3, names.end()), (Names{"MSI4f2a9.LOG", "PRT.txt", "manifest.json"}));
}

} // namespace

} // namespace prt
