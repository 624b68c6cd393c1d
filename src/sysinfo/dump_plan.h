#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sysinfo/minidump_check.h"

namespace prt {

class CApReportIni;

// Which dumps a run takes and which its report holds, decided once, by looking only: the dump
// stage carries the plan out and the preview lists it, so the two never differ.
//
// A dump the tool made in an earlier run and kept (that run's report did not take it; perhaps a
// crash-time dump that cannot be made again) is never written over: it is set aside in its folder
// under a name of its own that says when it was made, and the report holds it as an entry of its
// own under "Earlier\". One already set aside by a run whose report did not take it either is
// found again by that name.

// A dump the report holds, in the collection's order.
struct ReportDump {
    std::wstring path;      // the file the entry is made from, where it lies when the plan is made
    std::wstring entryName; // empty: the file's own name; otherwise "Earlier\" + the name set aside under
    std::wstring account;   // of an earlier run's dump: what it is, for the manifest's source
};

// A dump of an earlier run, and the name it is set aside under (path itself when it already has one).
struct EarlierDump {
    std::wstring path;
    std::wstring asidePath;
    std::wstring account;
};

// The sibling product's companion process that the run dumps.
struct CompanionDump {
    unsigned long processId = 0;
    std::wstring path;
    bool throughDumpProgram = false; // the 64-bit one, which the dump program writes
};

struct DumpPlan {
    enum class Stage {
        Off,      // "/fulldump 0": no dump is taken or set aside, and nothing is logged
        Disabled, // DisableDUMPFile: the same, with one log line
        On,
    };
    Stage stage = Stage::Off;
    std::optional<CompanionDump> companion;
    std::wstring clientDump; // the client's dump path; empty unless the stage is on
    std::vector<EarlierDump> earlier;
    // What the report holds when every dump is written: this run's dumps (client, companion, 64-bit
    // companion; with the stage off, the companion's files found there), then the earlier runs' dumps.
    std::vector<ReportDump> entries;
};

// Looks at the processes and at the dumps already at the dump paths; writes and makes nothing.
DumpPlan planDumps(const CApReportIni& settings, bool stageFlag, bool dumpCompanion);

// The name an earlier run's dump at path is set aside under: its name + "-" + when it was made
// (UTC, 20261213T215148Z) + its extension, with "-2", "-3"... before the extension while taken(name)
// says that name is taken.
std::wstring earlierDumpName(const std::wstring& fileName, const SYSTEMTIME& madeUtc,
    const std::function<bool(const std::wstring&)>& taken);

// Whether fileName is a name earlierDumpName gives to a dump named dumpFileName.
bool isEarlierDumpName(const std::wstring& fileName, const std::wstring& dumpFileName);

// The manifest's account of an earlier run's dump: "earlier run: made 2026-12-13T21:51:48Z,
// process 4660, exception 0xC0000005" (", no exception" without one; "process unknown" when the
// dump does not say).
std::wstring earlierDumpAccount(const SYSTEMTIME& madeUtc, const DumpFacts& facts);

} // namespace prt
