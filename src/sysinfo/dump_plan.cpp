#include "sysinfo/dump_plan.h"

#include <algorithm>
#include <cstdio>

#include "base/full_path.h"
#include "base/scoped_find_handle.h"
#include "base/scoped_handle.h"
#include "platform/vosselutils/system_utils.h"
#include "settings/ap_report_ini.h"
#include "sysinfo/dump_file.h"
#include "sysinfo/process_dumps.h"

namespace prt {

namespace {

constexpr wchar_t kEarlierFolder[] = L"Earlier\\";

// "fulldump.dmp" -> {"fulldump", ".dmp"}; a name without a dot has no extension.
std::pair<std::wstring, std::wstring> splitExtension(const std::wstring& fileName)
{
    const std::size_t dot = fileName.find_last_of(L'.');
    if (dot == std::wstring::npos || dot == 0) {
        return {fileName, L""};
    }
    return {fileName.substr(0, dot), fileName.substr(dot)};
}

bool allDigits(const std::wstring& text, std::size_t from, std::size_t count)
{
    return from + count <= text.size()
        && std::all_of(text.begin() + from, text.begin() + from + count, [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// When the dump was made: its header's time, or else when the file was last written.
SYSTEMTIME madeTimeOf(const std::wstring& path, const DumpFacts& facts)
{
    FILETIME made = {};
    if (facts.madeAt) {
        // Seconds since 1970 to the system's 100-nanosecond steps since 1601.
        const ULONGLONG steps = (static_cast<ULONGLONG>(*facts.madeAt) + 11644473600ULL) * 10000000ULL;
        made.dwLowDateTime = static_cast<DWORD>(steps);
        made.dwHighDateTime = static_cast<DWORD>(steps >> 32);
    } else {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
            made = data.ftLastWriteTime;
        }
    }
    SYSTEMTIME utc = {};
    FileTimeToSystemTime(&made, &utc);
    return utc;
}

bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The earlier runs' dumps that belong to the dump path: one at the path itself, set aside under a
// name no file in its folder has yet (nor one set aside before it in this plan), and those set
// aside already by runs whose reports did not take them.
void findEarlierDumps(const std::wstring& dumpPath, std::vector<EarlierDump>& earlier)
{
    if (dumpPath.empty()) {
        return;
    }
    const std::wstring folder = folderOfPath(dumpPath);
    const std::wstring name(nameOfPath(dumpPath));
    const auto plannedOrThere = [&](const std::wstring& candidate) {
        return exists(folder + candidate)
            || std::any_of(earlier.begin(), earlier.end(),
                [&](const EarlierDump& dump) { return equalIgnoringCase(nameOfPath(dump.asidePath), candidate); });
    };
    if (isCompleteMinidumpFile(dumpPath, false)) {
        const DumpFacts facts = readDumpFactsFile(dumpPath);
        if (facts.toolMark) {
            const SYSTEMTIME made = madeTimeOf(dumpPath, facts);
            earlier.push_back({dumpPath, folder + earlierDumpName(name, made, plannedOrThere),
                earlierDumpAccount(made, facts)});
        }
    }

    const auto [stem, extension] = splitExtension(name);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found = {};
    ScopedFindHandle search(FindFirstFileW((folder + stem + L"-*" + extension).c_str(), &found));
    for (bool more = static_cast<bool>(search); more; more = FindNextFileW(search.get(), &found)) {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && isEarlierDumpName(found.cFileName, name)) {
            names.push_back(found.cFileName);
        }
    }
    // The order a listing gives differs between file systems; the report's does not.
    std::sort(names.begin(), names.end());
    for (const std::wstring& aside : names) {
        const std::wstring path = folder + aside;
        const DumpFacts facts = readDumpFactsFile(path);
        if (facts.toolMark && isCompleteMinidumpFile(path, false)) {
            earlier.push_back({path, path, earlierDumpAccount(madeTimeOf(path, facts), facts)});
        }
    }
}

// Whether a dump of this run at path goes into the report: the one written now, or, when nothing is
// written there, a file found there that no run of the tool made (by hand, or by the client).
void planThisRunsDump(const std::wstring& path, bool written, DumpPlan& plan)
{
    if (!path.empty() && (written || isFoundDumpToUse(path))) {
        plan.entries.push_back({path, L"", L""});
    }
}

} // namespace

std::wstring earlierDumpName(const std::wstring& fileName, const SYSTEMTIME& madeUtc,
    const std::function<bool(const std::wstring&)>& taken)
{
    const auto [stem, extension] = splitExtension(fileName);
    wchar_t stamp[32] = {};
    std::swprintf(stamp, 32, L"-%04u%02u%02uT%02u%02u%02uZ", madeUtc.wYear, madeUtc.wMonth, madeUtc.wDay,
        madeUtc.wHour, madeUtc.wMinute, madeUtc.wSecond);
    std::wstring candidate = stem + stamp + extension;
    for (unsigned n = 2; taken(candidate); ++n) {
        candidate = stem + stamp + L"-" + std::to_wstring(n) + extension;
    }
    return candidate;
}

bool isEarlierDumpName(const std::wstring& fileName, const std::wstring& dumpFileName)
{
    const auto [stem, extension] = splitExtension(dumpFileName);
    // stem "-" YYYYMMDD "T" HHMMSS "Z" [ "-" digits ] extension
    const std::size_t stampLength = 1 + 8 + 1 + 6 + 1;
    if (fileName.size() < stem.size() + stampLength + extension.size()
        || !equalIgnoringCase(fileName.substr(0, stem.size()), stem)
        || !equalIgnoringCase(fileName.substr(fileName.size() - extension.size()), extension)) {
        return false;
    }
    const std::wstring middle = fileName.substr(stem.size(), fileName.size() - stem.size() - extension.size());
    if (middle[0] != L'-' || !allDigits(middle, 1, 8) || middle[9] != L'T' || !allDigits(middle, 10, 6)
        || middle[16] != L'Z') {
        return false;
    }
    if (middle.size() == stampLength) {
        return true;
    }
    return middle.size() > stampLength + 1 && middle[stampLength] == L'-'
        && allDigits(middle, stampLength + 1, middle.size() - stampLength - 1);
}

std::wstring earlierDumpAccount(const SYSTEMTIME& madeUtc, const DumpFacts& facts)
{
    wchar_t text[160] = {};
    std::swprintf(text, 160, L"earlier run: made %04u-%02u-%02uT%02u:%02u:%02uZ", madeUtc.wYear, madeUtc.wMonth,
        madeUtc.wDay, madeUtc.wHour, madeUtc.wMinute, madeUtc.wSecond);
    std::wstring account = text;
    account += facts.processId ? L", process " + std::to_wstring(*facts.processId) : L", process unknown";
    if (facts.exceptionCode) {
        std::swprintf(text, 160, L", exception 0x%08X", static_cast<unsigned>(*facts.exceptionCode));
        account += text;
    } else {
        account += L", no exception";
    }
    return account;
}

DumpPlan planDumps(const CApReportIni& settings, bool stageFlag, bool dumpCompanion)
{
    DumpPlan plan;
    const std::wstring companionPath = settings.getDntDumpFilePath(false);
    const std::wstring companion64Path = settings.getDntDumpFilePath(true);
    if (!stageFlag || settings.isDumpFileDisabled()) {
        plan.stage = stageFlag ? DumpPlan::Stage::Disabled : DumpPlan::Stage::Off;
        // No dump is taken; the companion's files that are there go in as the collection always
        // took them, unless an earlier run of the tool made them.
        for (const std::wstring& path : {companionPath, companion64Path}) {
            planThisRunsDump(path, false, plan);
        }
        return plan;
    }
    plan.stage = DumpPlan::Stage::On;
    plan.clientDump = crashDumpFolder() + kClientDumpFileName;

    // Set aside first, so that no dump of this run is written where one of theirs lies.
    for (const std::wstring& path : {plan.clientDump, companionPath, companion64Path}) {
        findEarlierDumps(path, plan.earlier);
    }
    // The 32-bit companion is dumped directly; only when it is not running is the 64-bit one
    // handed to the dump program.
    if (dumpCompanion) {
        const auto companions = vosselutils::SystemUtils::getProcessIDByName(L"dntcolex.exe", true);
        if (!companions.empty()) {
            plan.companion = CompanionDump{companions.front(), companionPath, false};
        } else {
            const auto companions64 = vosselutils::SystemUtils::getProcessIDByName(L"dntcolex64.exe", true);
            if (!companions64.empty()) {
                plan.companion = CompanionDump{companions64.front(), companion64Path, true};
            }
        }
    }
    // The run dumps only a process it can open; without one only a dump someone else made goes in.
    const ScopedKernelHandle client(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, settings.getProcessId()));
    planThisRunsDump(plan.clientDump, static_cast<bool>(client), plan);
    for (const std::wstring& path : {companionPath, companion64Path}) {
        planThisRunsDump(path, plan.companion && plan.companion->path == path, plan);
    }
    for (const EarlierDump& dump : plan.earlier) {
        plan.entries.push_back({dump.path, kEarlierFolder + std::wstring(nameOfPath(dump.asidePath)), dump.account});
    }
    return plan;
}

} // namespace prt
