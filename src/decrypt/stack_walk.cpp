/*
 * Walks a thread's stack using only a minidump. readContext reads the starting registers from the
 * thread's context record. Each step then asks callerOf for the caller's registers, which come
 * from x64 unwind codes in the module's PE image, the x86 ebp chain, or a scan of the stack for a
 * word inside a module. frameAt names each frame from the module index and the image's exports,
 * and keep charges it to the report budget before storing it. The walker caches one CPeImage per
 * module, and readContext sets x64_, so it must run before any unwinding.
 */
#include "decrypt/stack_walk.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "base/little_endian.h"
#include "decrypt/dump_memory.h"
#include "decrypt/pe_image.h"

namespace prt {

namespace {

// From the minidump format's and the processors' documentation.
constexpr std::uint16_t kArchitectureX86 = 0;
constexpr std::uint16_t kArchitectureAmd64 = 9;
constexpr std::uint32_t kAmd64ContextBytes = 0x4D0;
constexpr std::uint32_t kX86ContextBytes = 0x2CC;
constexpr std::size_t kAmd64Registers = 0x78; // rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8 to r15
constexpr std::size_t kAmd64Rip = 0xF8;
constexpr std::size_t kX86Ebp = 0xB4;
constexpr std::size_t kX86Eip = 0xB8;
constexpr std::size_t kX86Esp = 0xC4;
constexpr int kRsp = 4;
// A scan looks this many words above the stack pointer for the next return address.
constexpr std::uint64_t kScanWords = 1024;
// Chained unwind info deeper than this is damaged: compilers chain once or twice.
constexpr int kDeepestChain = 32;

// Formats a value as upper-case hex with a 0x prefix, so 255 gives "0xFF". 24 bytes hold the
// longest result, 18 characters plus the terminator.
std::string hexText(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The modules sorted by base, asked in one search. Where ranges overlap (a damaged dump) the
// module starting last before the address answers.
class CModuleIndex {
public:
    // Keeps pointers into the given vector, so that vector must outlive the index. stable_sort
    // keeps dump order among modules that share a base.
    explicit CModuleIndex(const std::vector<MinidumpModule>& modules)
    {
        for (const MinidumpModule& module : modules) {
            sorted_.push_back(&module);
        }
        std::stable_sort(sorted_.begin(), sorted_.end(),
            [](const MinidumpModule* a, const MinidumpModule* b) { return a->base < b->base; });
    }

    const MinidumpModule* holding(std::uint64_t address) const
    {
        // upper_bound finds the first module whose base lies above the address, so the one before
        // it is the last starting at or below it. Example: with bases 0x1000 and 0x5000, address
        // 0x5010 stops past 0x5000, and that module is checked. The subtraction below cannot wrap
        // because base <= address.
        auto after = std::upper_bound(sorted_.begin(), sorted_.end(), address,
            [](std::uint64_t value, const MinidumpModule* module) { return value < module->base; });
        // An address below the lowest base lies in no module.
        if (after == sorted_.begin()) {
            return nullptr;
        }
        const MinidumpModule* module = *(after - 1);
        return address - module->base < module->size ? module : nullptr;
    }

private:
    std::vector<const MinidumpModule*> sorted_;
};

// One walk's registers: what unwinding restores. x86 keeps eip, esp and ebp in the same places.
struct Registers {
    std::uint64_t ip = 0;
    // Indexed by the unwind codes' register numbers, in the order listed at kAmd64Registers: 4 is
    // the stack pointer and 5 is rbp, which holds ebp on x86.
    std::uint64_t r[16] = {};
    std::uint64_t sp() const { return r[kRsp]; }
};

class CStackWalker {
public:
    // memory_ reads through the dump with facts, and modules_ points into facts.modules, so both
    // dump and facts must outlive the walker.
    CStackWalker(CByteSource& dump, const MinidumpFacts& facts, CReportBudget* budget)
        : dump_(dump), facts_(facts), budget_(budget), memory_(dump, facts), modules_(facts.modules)
    {
    }

    // The first frame is the context's own ip, named as an instruction rather than a return
    // address. Each later caller is kept only if its ip is nonzero, its stack pointer lies
    // strictly above the callee's, and its ip lies in a module. Because the stack pointer has to
    // rise, the walk together with kMostFrames cannot loop.
    StackWalk walk(std::uint32_t threadId, const MinidumpLocation& context)
    {
        StackWalk walk;
        walk.threadId = threadId;
        Registers registers;
        if (!readContext(context, registers, walk.end)) {
            return walk;
        }
        if (!keep(walk, frameAt(registers, false, false))) {
            return walk;
        }
        for (;;) {
            if (walk.frames.size() >= kMostFrames) {
                walk.end = "stopped after " + std::to_string(kMostFrames) + " frames, the most walked";
                break;
            }
            // Starting from a copy of the callee's registers leaves every register that no unwind
            // step restores as the callee had it.
            Registers caller = registers;
            bool scanned = false;
            // innermost is true only while the context's own frame is the callee. It tells
            // unwindX64 that the ip is the faulting instruction, not a return address.
            if (!callerOf(registers, walk.frames.size() == 1, caller, scanned, walk.end)) {
                break;
            }
            if (caller.ip == 0) {
                walk.end = "reached the stack's first frame (a return address of 0)";
                break;
            }
            // A stack that grows down keeps callers at higher addresses, so an unmoved or lower
            // pointer would repeat frames.
            if (caller.sp() <= registers.sp()) {
                walk.end = "the stack pointer did not move on (" + hexText(caller.sp()) + " after "
                    + hexText(registers.sp()) + ")";
                break;
            }
            if (!modules_.holding(caller.ip)) {
                walk.end = "returned to " + hexText(caller.ip) + ", outside every module";
                break;
            }
            registers = caller;
            if (!keep(walk, frameAt(registers, true, scanned))) {
                break;
            }
        }
        return walk;
    }

private:
    // Every frame is charged to the report's budget: a dump can send a thousand walks through one
    // module of a long name.
    [[nodiscard]] bool keep(StackWalk& walk, StackFrame frame)
    {
        // Charges the frame's struct plus the bytes of its module and function names. When the
        // hold is refused, the budget's line becomes the walk's end and the frame is dropped.
        if (budget_ && !budget_->hold(sizeof(StackFrame) + frame.module.size() + frame.function.size(), "a dump's stack frames")) {
            walk.end = budget_->exceededLine();
            return false;
        }
        walk.frames.push_back(std::move(frame));
        return true;
    }

    bool x64() const { return x64_; }
    int wordBytes() const { return x64_ ? 8 : 4; }

    [[nodiscard]] bool readContext(const MinidumpLocation& context, Registers& registers, std::string& why)
    {
        // With no system-info stream, the context's size picks the architecture: a context of at
        // least kAmd64ContextBytes is taken as x64.
        const std::uint16_t architecture = facts_.system ? facts_.system->architecture
            : context.size >= kAmd64ContextBytes ? kArchitectureAmd64 : kArchitectureX86;
        if (architecture != kArchitectureAmd64 && architecture != kArchitectureX86) {
            why = "the dump is of a processor (architecture " + std::to_string(architecture) + ") the walker does not know";
            return false;
        }
        x64_ = architecture == kArchitectureAmd64;
        const std::uint32_t least = x64_ ? kAmd64ContextBytes : kX86ContextBytes;
        std::string bytes(least, '\0');
        // Bounds are checked without overflow. rva must not pass the dump's end, and least must
        // fit in what remains after rva.
        if (context.size < least || context.rva > dump_.size() || least > dump_.size() - context.rva
            || !dump_.readAt(context.rva, bytes.data(), bytes.size())) {
            why = "the thread's registers are not in the dump";
            return false;
        }
        const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
        // x64 stores the 16 general registers back to back, 8 bytes each. On x86 only eip, esp and
        // ebp are read, into the slots x64 uses for rip, rsp and rbp.
        if (x64_) {
            for (int i = 0; i < 16; ++i) {
                registers.r[i] = readLittleEndian<std::uint64_t>(at + kAmd64Registers + 8 * i);
            }
            registers.ip = readLittleEndian<std::uint64_t>(at + kAmd64Rip);
        } else {
            registers.ip = readLittleEndian<std::uint32_t>(at + kX86Eip);
            registers.r[kRsp] = readLittleEndian<std::uint32_t>(at + kX86Esp);
            registers.r[5] = readLittleEndian<std::uint32_t>(at + kX86Ebp);
        }
        return true;
    }

    // Creates the image on first use and keeps it in images_, keyed by the module's address. An
    // image that did not load stays cached and keeps answering nullptr, so it is never read twice.
    CPeImage* imageOf(const MinidumpModule& module)
    {
        std::unique_ptr<CPeImage>& image = images_[&module];
        if (!image) {
            image = std::make_unique<CPeImage>(memory_, module.base, module.size);
        }
        return image->loaded() ? image.get() : nullptr;
    }

    // offset starts as the distance from the module's base and is replaced by the distance from an
    // export when one names the address. Example: ip 0x140002345 in a module at 0x140000000 gives
    // rva 0x2345, and an export at 0x2300 then makes the offset 0x45.
    StackFrame frameAt(const Registers& registers, bool returnAddress, bool scanned)
    {
        StackFrame frame;
        frame.address = registers.ip;
        frame.stackPointer = registers.sp();
        frame.scanned = scanned;
        const MinidumpModule* module = modules_.holding(registers.ip);
        if (!module) {
            return frame;
        }
        frame.module = frameModuleName(*module);
        const std::uint32_t rva = static_cast<std::uint32_t>(registers.ip - module->base);
        frame.offset = rva;
        CPeImage* image = imageOf(*module);
        if (!image) {
            return frame;
        }
        // A return address may be just past its function's end (a call as the last instruction):
        // the call before it names the function.
        const std::uint32_t inCall = returnAddress && rva > 0 ? rva - 1 : rva;
        // An export before the function's start names another function: x64 unwind data bounds it.
        std::uint32_t floor = 0;
        // When the image has unwind data, functionAt stores in floor the start of the function
        // holding inCall. The export search below is then bounded by that start.
        if (image->hasFunctionTable()) {
            image->functionAt(inCall, &floor);
        }
        // When no export is found, the frame keeps the module-relative offset and an empty
        // function name.
        if (const std::optional<ImageExport> named = image->exportBefore(inCall, floor, budget_)) {
            frame.function = named->name;
            frame.offset = rva - named->rva;
        }
        return frame;
    }

    // Reads one word of 4 or 8 bytes from dump memory, as the architecture chosen by readContext
    // requires.
    [[nodiscard]] bool readWord(std::uint64_t address, std::uint64_t& value, std::string& why)
    {
        if (!memory_.readNumber(address, wordBytes(), value)) {
            why = "the stack pointer " + hexText(address) + " lies outside the memory the dump holds";
            return false;
        }
        return true;
    }

    // The caller's registers; false, with why, when there is no telling.
    [[nodiscard]] bool callerOf(const Registers& registers, bool innermost, Registers& caller, bool& scanned,
        std::string& why)
    {
        // Uses x64 unwind data when the ip's image loaded and has a function table, then on x86
        // the ebp chain inside a module. Otherwise, or when the ebp chain fails, it scans and
        // marks the frame as scanned. A failed x64 unwind ends the walk without falling back to a
        // scan.
        const MinidumpModule* module = modules_.holding(registers.ip);
        CPeImage* image = module ? imageOf(*module) : nullptr;
        if (x64_ && image && image->hasFunctionTable()) {
            return unwindX64(*image, registers, innermost, caller, why);
        }
        if (!x64_ && module && framePointerCaller(registers, caller)) {
            return true;
        }
        scanned = true;
        return scanForCaller(registers, caller, why);
    }

    // x86: ebp points at the caller's ebp, with the return address above it.
    [[nodiscard]] bool framePointerCaller(const Registers& registers, Registers& caller)
    {
        // Rejects an ebp below esp and a return address outside every module. why is local because
        // a failure here falls back to scanning. Example: ebp 0x19F000 reads the saved ebp at
        // 0x19F000 and the return address at 0x19F004, and gives a caller esp of 0x19F008.
        const std::uint64_t ebp = registers.r[5];
        std::uint64_t savedEbp = 0;
        std::uint64_t returnAddress = 0;
        std::string why;
        if (ebp < registers.r[kRsp] || !readWord(ebp, savedEbp, why) || !readWord(ebp + 4, returnAddress, why)
            || !modules_.holding(returnAddress)) {
            return false;
        }
        caller.ip = returnAddress;
        caller.r[5] = savedEbp;
        caller.r[kRsp] = ebp + 8;
        return true;
    }

    [[nodiscard]] bool scanForCaller(const Registers& registers, Registers& caller, std::string& why)
    {
        // Scans at most kScanWords words and never past the end of the memory range that holds sp.
        // Example: a range at 0x1000 of size 0x100 with sp 0x10F0 leaves 0x10 bytes, which is 4
        // words on x86 or 2 on x64. The first nonzero word inside a module is taken as the return
        // address, and the caller's sp lands just above it.
        const std::uint64_t sp = registers.sp();
        const MinidumpMemoryRange* stack = memory_.rangeAt(sp);
        if (!stack) {
            why = "the stack pointer " + hexText(sp) + " lies outside the memory the dump holds";
            return false;
        }
        const std::uint64_t word = static_cast<std::uint64_t>(wordBytes());
        const std::uint64_t words = std::min(kScanWords, (stack->size - (sp - stack->address)) / word);
        for (std::uint64_t i = 0; i < words; ++i) {
            std::uint64_t value = 0;
            if (!readWord(sp + i * word, value, why)) {
                return false;
            }
            if (value != 0 && modules_.holding(value)) {
                caller.ip = value;
                caller.r[kRsp] = sp + (i + 1) * word;
                // A frame found this way restores nothing else; a frame pointer above it may still
                // lead on.
                return true;
            }
        }
        why = "no return address found scanning " + std::to_string(words) + " words of the stack";
        return false;
    }

    // Unwind codes: how many 16-bit slots each takes, 0 for one the format does not document.
    static int slotsOf(int operation, int info)
    {
        // Each code takes one slot plus its operands. For a large alloc, info 0 means a 16-bit
        // count of 8-byte units (2 slots) and any other info a 32-bit byte count (3 slots). A
        // result of 0 makes unwindX64 reject the data.
        switch (operation) {
        case 0: case 2: case 3: case 10: return 1;   // push, small alloc, frame register, machine frame
        case 1: return info == 0 ? 2 : 3;             // large alloc
        case 4: case 6: case 8: return 2;             // save, (epilog / xmm), save xmm
        case 5: case 7: case 9: return 3;             // save far, xmm far
        default: return 0;
        }
    }

    // Finds the runtime function holding the ip, looking one byte back for a return address. It
    // applies that function's unwind codes to caller, follows chained entries, and finally pops
    // the return address unless a machine frame has already set ip and sp.
    [[nodiscard]] bool unwindX64(CPeImage& image, const Registers& registers, bool innermost, Registers& caller,
        std::string& why)
    {
        const std::string module = moduleFileName(modules_.holding(registers.ip)->name);
        const std::uint32_t rva = static_cast<std::uint32_t>(registers.ip - image.base());
        std::optional<ImageFunction> function = image.functionAt(innermost || rva == 0 ? rva : rva - 1);
        if (!function) {
            // A leaf function has no unwind data: it leaves the return address where the call put it.
            std::uint64_t returnAddress = 0;
            if (!readWord(registers.sp(), returnAddress, why)) {
                return false;
            }
            caller.ip = returnAddress;
            caller.r[kRsp] = registers.sp() + 8;
            return true;
        }
        // inFunction is measured from the first entry's begin. It matters only at depth 0, the
        // only depth where the prolog check applies.
        const std::uint32_t inFunction = rva - function->begin;
        bool machineFrame = false;
        for (int depth = 0;; ++depth) {
            if (depth == kDeepestChain) {
                why = "the unwind data of " + module + " chains deeper than " + std::to_string(kDeepestChain);
                return false;
            }
            unsigned char header[4] = {};
            // In the header, byte 0 holds the version in its low 3 bits and the flags above them.
            // Byte 1 is the prolog size and byte 2 the code count. Byte 3 holds the frame register
            // in its low nibble and its offset, in 16-byte units, in its high nibble. Example:
            // byte 3 of 0x35 means register 5 at offset 48.
            if (function->unwindInfo >= image.size() || image.size() - function->unwindInfo < 4
                || !memory_.read(image.base() + function->unwindInfo, header, 4)) {
                why = "the unwind data of " + module + "+" + hexText(rva) + " points outside its image";
                return false;
            }
            const int version = header[0] & 7;
            const int flags = header[0] >> 3;
            const std::uint32_t prolog = header[1];
            const std::uint32_t count = header[2];
            const int frameRegister = header[3] & 15;
            const std::uint64_t frameOffset = static_cast<std::uint64_t>(header[3] >> 4) * 16;
            // count fits in one byte, so at most 255 two-byte codes, 510 bytes, ever land in
            // codes. The size check keeps the read inside the image.
            unsigned char codes[512] = {};
            if ((version != 1 && version != 2) || image.size() - function->unwindInfo - 4 < count * 2
                || !memory_.read(image.base() + function->unwindInfo + 4, codes, count * 2)) {
                why = "the unwind data of " + module + "+" + hexText(rva) + " is damaged";
                return false;
            }
            for (std::uint32_t i = 0; i < count;) {
                const std::uint32_t at = codes[2 * i];
                const int operation = codes[2 * i + 1] & 15;
                const int info = codes[2 * i + 1] >> 4;
                const int slots = slotsOf(operation, info);
                // A code the format does not document, or one whose operand slots run past count,
                // ends the walk because its length is unknown.
                if (slots == 0 || i + slots > count) {
                    why = "the unwind data of " + module + "+" + hexText(rva) + " is damaged";
                    return false;
                }
                const auto slot = [&](std::uint32_t k) -> std::uint64_t {
                    return codes[2 * (i + k)] | (std::uint64_t{codes[2 * (i + k) + 1]} << 8);
                };
                // In the prolog of the faulting function only what already happened is undone.
                const bool done = !(depth == 0 && innermost && inFunction < prolog && at > inFunction);
                // at is the prolog offset just past the instruction a code describes. In the
                // faulting function's prolog, codes for instructions not yet run are skipped.
                // Example: with prolog 8 and ip at offset 4, a code at 6 is skipped and one at 4
                // is applied.
                if (done && !applyCode(operation, info, slot, frameRegister, frameOffset, caller, machineFrame, why)) {
                    return false;
                }
                i += static_cast<std::uint32_t>(slots);
            }
            // Flag 4 marks chained unwind data. Without it, this function's unwinding is complete.
            if (!(flags & 4)) {
                break;
            }
            // Chained data follows the codes, which are padded to an even count. Example: 3 codes
            // take 4 slots, so the chained entry starts at unwindInfo + 4 + 8.
            const std::uint32_t chained = function->unwindInfo + 4 + ((count + 1) & ~1u) * 2;
            function = image.functionEntryAt(chained);
            if (!function) {
                why = "the chained unwind data of " + module + "+" + hexText(rva) + " points outside its image";
                return false;
            }
        }
        // Once the prolog is undone, sp points at the return address the call pushed. Reading it
        // gives the caller's ip, and the pop moves sp up 8.
        if (!machineFrame) {
            std::uint64_t returnAddress = 0;
            if (!readWord(caller.sp(), returnAddress, why)) {
                return false;
            }
            caller.ip = returnAddress;
            caller.r[kRsp] += 8;
        }
        return true;
    }

    // Applies one unwind code to caller, with saved registers read relative to the current sp.
    // Pushes restore a register and raise sp by 8, and allocations add their size. Set-frame
    // rebuilds sp from the frame register. Saves read a register without moving sp. A machine
    // frame takes ip and sp from the frame the processor pushed.
    template <typename Slot>
    [[nodiscard]] bool applyCode(int operation, int info, const Slot& slot, int frameRegister,
        std::uint64_t frameOffset, Registers& caller, bool& machineFrame, std::string& why)
    {
        std::uint64_t& sp = caller.r[kRsp];
        switch (operation) {
        case 0: // a register pushed
            if (!readWord(sp, caller.r[info], why)) {
                return false;
            }
            sp += 8;
            return true;
        case 1:
            // With info 0, slot(1) counts 8-byte units; otherwise slot(1) and slot(2) form a
            // 32-bit byte count, low half first. Example: info 0 with slot(1) of 0x20 adds 256.
            sp += info == 0 ? slot(1) * 8 : slot(1) | (slot(2) << 16);
            return true;
        case 2:
            // A small allocation's size is info*8+8, so info 3 means 32 bytes.
            sp += std::uint64_t(info) * 8 + 8;
            return true;
        case 3:
            // Uses the frame register's value in caller, less the offset. Example: rbp 0x1000 with
            // offset 32 gives sp 0xFE0.
            sp = caller.r[frameRegister] - frameOffset;
            return true;
        case 4:
            // The register was stored at sp plus slot(1) 8-byte units, and sp itself stays where
            // it is.
            return readWord(sp + slot(1) * 8, caller.r[info], why);
        case 5:
            return readWord(sp + (slot(1) | (slot(2) << 16)), caller.r[info], why);
        case 10: { // the processor's own frame: an interrupt or exception
            // The frame holds ip at its base and the old sp 24 bytes above it. A nonzero info
            // means an error code sits below, which moves the base up 8.
            const std::uint64_t base = sp + (info ? 8 : 0);
            std::uint64_t ip = 0;
            std::uint64_t oldSp = 0;
            if (!readWord(base, ip, why) || !readWord(base + 24, oldSp, why)) {
                return false;
            }
            caller.ip = ip;
            sp = oldSp;
            machineFrame = true;
            return true;
        }
        default: // xmm registers and epilog notes: nothing the walk restores
            return true;
        }
    }

    CByteSource& dump_;
    const MinidumpFacts& facts_;
    CReportBudget* budget_;
    CDumpMemory memory_;
    CModuleIndex modules_;
    // Owns one image per module, keyed by the module's address inside facts.
    std::map<const MinidumpModule*, std::unique_ptr<CPeImage>> images_;
    // readContext sets this before any frame is unwound.
    bool x64_ = true;
};

} // namespace

// Cuts the name to kLongestModuleName bytes, then steps back over UTF-8 continuation bytes so no
// character is split. Example: a 3-byte character starting at byte 255 has continuation bytes at
// 256 and 257, so the cut moves from 256 back to 255.
std::string frameModuleName(const MinidumpModule& module)
{
    std::string name = moduleFileName(module.name);
    if (name.size() > kLongestModuleName) {
        std::size_t cut = kLongestModuleName;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return name;
}

// The offset is relative to the export when function is set, and to the module's base otherwise,
// as frameAt left it.
std::string frameName(const StackFrame& frame, bool withOffset)
{
    if (frame.module.empty()) {
        return hexText(frame.address);
    }
    const std::string name = frame.module + (frame.function.empty() ? "" : "!" + frame.function);
    return withOffset ? name + "+" + hexText(frame.offset) : name;
}

// One walker serves every walk, so images loaded for one thread are reused by the next. The budget
// must first hold CDumpMemory's fixed size, or no walk is made. With an exception, only its thread
// is walked even when allThreads is set.
std::vector<StackWalk> walkStacks(CByteSource& dump, const MinidumpFacts& facts, bool allThreads, CReportBudget* budget)
{
    std::vector<StackWalk> walks;
    if (!facts.ok || (budget && !budget->hold(CDumpMemory::kHeldBytes, "a dump's stack walk"))) {
        return walks;
    }
    CStackWalker walker(dump, facts, budget);
    if (facts.exception) {
        // A writer that leaves out the exception's registers still lists the thread's own.
        MinidumpLocation context = facts.exception->context;
        for (const MinidumpThread& thread : facts.threadList) {
            // A context of size 0 means the exception stream carries no registers. The listed
            // thread with the same id supplies them instead.
            if (context.size == 0 && thread.id == facts.exception->threadId) {
                context = thread.context;
            }
        }
        walks.push_back(walker.walk(facts.exception->threadId, context));
        return walks;
    }
    if (allThreads) {
        // Walks the threads in list order, stopping after kMostThreadsWalked.
        for (std::size_t i = 0; i < facts.threadList.size() && i < kMostThreadsWalked; ++i) {
            walks.push_back(walker.walk(facts.threadList[i].id, facts.threadList[i].context));
        }
    }
    return walks;
}

} // namespace prt
