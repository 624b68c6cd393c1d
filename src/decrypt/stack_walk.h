#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decrypt/byte_source.h"
#include "decrypt/minidump_reader.h"
#include "decrypt/report_budget.h"

namespace prt {

// The crashing thread's stack, walked from the dump alone: from the thread's registers, with the
// unwind data of the images the dump holds (x64), the frame-pointer chain (x86), and where neither
// helps, by scanning the stack for values that point into a module. Every value comes from the
// dump and none is trusted: a walk reads only memory the dump holds, is bounded in frames and in
// the words it scans, and ends with the reason it ended.
struct StackFrame {
    std::uint64_t address = 0; // the faulting instruction, then each return address
    std::uint64_t stackPointer = 0;
    bool scanned = false;      // found by scanning the stack, so perhaps not a real caller
    std::string module;        // file name; empty outside every module
    std::string function;      // the export the address lies in, when the image names one
    std::uint64_t offset = 0;  // from the export, else from the module's base
};

struct StackWalk {
    std::uint32_t threadId = 0;
    std::vector<StackFrame> frames; // innermost first
    std::string end;                // why the walk ended
};

inline constexpr std::size_t kMostFrames = 64;
inline constexpr std::size_t kMostThreadsWalked = 64;

// A module as frames and signatures name it: its file name, cut after kLongestModuleName bytes
// (at a character's start), since a dump may name a module with 64 KiB and every frame keeps it.
inline constexpr std::size_t kLongestModuleName = 256;
std::string frameModuleName(const MinidumpModule& module);

// "module!Function+0x1A", "module+0x1A40", or the bare address outside every module; without the
// offset when withOffset is false.
std::string frameName(const StackFrame& frame, bool withOffset = true);

// The exception's thread from the context the exception stream carries; with allThreads and no
// exception, every thread (the first kMostThreadsWalked). What the walks keep is charged to
// budget, when given. dump is the file facts were read from.
std::vector<StackWalk> walkStacks(CByteSource& dump, const MinidumpFacts& facts, bool allThreads,
    CReportBudget* budget = nullptr);

} // namespace prt
