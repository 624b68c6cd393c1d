#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prt {

// A small minidump as the format documents it: header, stream directory, a thread list, a module
// list of two named modules, a system-information stream and, when asked, an exception stream.
struct MinidumpSpec {
    bool exception = false;
    std::uint32_t code = 0xC0000005;
    std::uint32_t thread = 0x24;
    std::uint64_t address = 0x140001234; // inside the first module
};

// Where a test finds the parts it damages.
struct MinidumpLayout {
    std::size_t directory = 0;        // the stream directory's offset
    std::size_t streams = 0;          // how many streams it lists
    std::size_t moduleList = 0;       // the module list stream's offset
    std::size_t exceptionEntry = 0;   // the directory entry of the exception stream (0: none)
};

// A string as a dump stores it: its length in bytes, then UTF-16 text and a null character.
std::string minidumpString(const std::string& ascii);

std::string buildMinidump(const MinidumpSpec& spec, MinidumpLayout* layout = nullptr);

// A dump for the stack walker: its modules, the memory it holds (as a full dump's 64-bit memory
// list), and an exception whose thread's registers are context, as the stack walker reads them.
struct DumpModuleSpec {
    std::uint64_t base = 0;
    std::uint32_t size = 0;
    std::string name;
};
struct DumpMemorySpec {
    std::uint64_t address = 0;
    std::string bytes;
};
struct StackDumpSpec {
    std::uint16_t architecture = 9; // x64; 0 for x86
    std::vector<DumpModuleSpec> modules;
    std::vector<DumpMemorySpec> memory;
    std::string context; // the exception's thread's registers (x64Context, x86Context)
    std::uint32_t thread = 0x24;
    std::uint64_t address = 0; // the exception's
    bool exception = true;     // false: a hang's dump, the thread's registers in the thread list alone
};
std::string buildStackDump(const StackDumpSpec& spec);

// Registers as a thread's context holds them.
std::string x64Context(std::uint64_t rip, std::uint64_t rsp, std::uint64_t rbp = 0);
std::string x86Context(std::uint32_t eip, std::uint32_t esp, std::uint32_t ebp);

// A 64-bit image as the loader lays it out, of size bytes: headers, an export table naming each
// function at its place, and a function table whose entries point at unwind info placed where
// each says (unwind is its bytes; empty for a leaf function, which has no entry).
struct ImageFunctionSpec {
    std::string name;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::string unwind;
    std::uint32_t unwindAt = 0; // where its unwind info lies; 0: placed by the builder
};
std::string buildImage64(std::uint32_t size, const std::vector<ImageFunctionSpec>& functions);
// Unwind info: version 1, the prolog's size, the codes (each a 16-bit slot) and flags.
std::string unwindInfo(std::uint8_t prolog, const std::vector<std::uint16_t>& codes, std::uint8_t flags = 0,
    std::uint8_t frameRegister = 0, std::uint8_t frameOffset = 0);
// One unwind code (a slot): where in the prolog, the operation and its detail.
std::uint16_t unwindCode(std::uint8_t at, std::uint8_t operation, std::uint8_t info);

// A crash with a known stack: Inner (a leaf, no unwind data) called by Middle (sub rsp, 0x28)
// called by Outer (push rbp; sub rsp, 0x20), whose caller's return address is 0, the stack's end;
// App.exe loaded at base, with its image in the dump or not.
inline constexpr std::uint32_t kExampleImageSize = 0x3000;
inline constexpr std::uint64_t kExampleStack = 0x10000;
inline constexpr std::uint64_t kExampleStackPointer = 0x10100;
std::vector<ImageFunctionSpec> exampleChain();
StackDumpSpec exampleStackDump(std::uint64_t base, bool withImage);

} // namespace prt
