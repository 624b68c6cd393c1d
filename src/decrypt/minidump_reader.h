#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decrypt/byte_source.h"
#include "decrypt/report_budget.h"

namespace prt {

// What a support engineer looks at first in a dump, read from the dump's own streams as the
// minidump format documents them. Nothing in the file is taken on trust: every size, count and
// offset is checked against the file before it is used, and a dump that fails a check is reported
// as unreadable with the reason, never half read.

struct MinidumpModule {
    std::uint64_t base = 0;
    std::uint32_t size = 0;
    std::string name; // UTF-8, as the dump names it (usually a full path)
};

// Where a part of the dump lies in the file; checked to lie inside it when read.
struct MinidumpLocation {
    std::uint32_t size = 0;
    std::uint32_t rva = 0;
};

struct MinidumpException {
    std::uint32_t threadId = 0;
    std::uint32_t code = 0;
    std::uint32_t flags = 0;
    std::uint64_t address = 0;
    MinidumpLocation context; // the thread's registers when the exception happened
};

// A range of the process's memory the dump holds: size bytes at address, stored at offset.
struct MinidumpMemoryRange {
    std::uint64_t address = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

struct MinidumpThread {
    std::uint32_t id = 0;
    std::uint64_t stackStart = 0; // the lowest address of the thread's stack the dump holds
    MinidumpLocation context;
};

struct MinidumpSystem {
    std::uint16_t architecture = 0;
    std::uint8_t processors = 0;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
};

struct MinidumpFacts {
    bool ok = false;     // the dump was read; nothing below is set otherwise
    std::string why;     // why not, when not ok
    std::uint64_t flags = 0; // the dump type the writer was asked for
    bool memory64 = false;   // holds the whole memory of the process
    std::uint32_t threads = 0;
    std::optional<std::uint32_t> processId;
    std::optional<MinidumpException> exception;
    std::optional<MinidumpSystem> system;
    std::vector<MinidumpModule> modules;
    std::vector<MinidumpThread> threadList;
    // Every range of memory the dump holds (the threads' stacks, the memory lists), sorted by
    // address; each lies inside the file, and ranges that do not are left out.
    std::vector<MinidumpMemoryRange> memory;
};

// What the dump keeps (its modules and their names) is charged to the report's budget, when
// there is one; past it the dump is unreadable with the budget's line as the reason.
[[nodiscard]] MinidumpFacts readMinidump(CByteSource& dump, CReportBudget* budget = nullptr);

// The module whose image holds address, or null.
const MinidumpModule* moduleAt(const MinidumpFacts& facts, std::uint64_t address);
// "full memory" or "minidump", by what the dump holds.
std::string minidumpKind(const MinidumpFacts& facts);
// The last component of a module's path.
std::string moduleFileName(const std::string& path);

} // namespace prt
