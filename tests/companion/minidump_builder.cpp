/*
 * Builds minidumps and 64-bit images byte by byte for the stack walker's tests. Both dump builders
 * lay out a 32-byte header, then a directory of 12-byte entries (type, size, offset), then the
 * streams and the module names. Each builder works out every offset first, because directory and
 * module entries point at bytes written later. exampleStackDump lays out a stack whose return
 * addresses fit exampleChain's unwind info, and can add that chain's image to the dump's memory.
 */
#include "minidump_builder.h"

#include <vector>

#include "fixture_report.h"

namespace prt {

// The length counts the text's bytes without the null character: "ab" gives 04 00 00 00 61 00 62
// 00 00 00.
std::string minidumpString(const std::string& ascii)
{
    std::string bytes;
    appendLittleEndian(bytes, ascii.size() * 2, 4);
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes + std::string(2, '\0');
}

std::string buildMinidump(const MinidumpSpec& spec, MinidumpLayout* layout)
{
    struct Stream {
        std::uint32_t type;
        std::string bytes;
    };
    std::vector<Stream> streams;
    std::string threads;
    appendLittleEndian(threads, 1, 4);
    threads.append(48, '\0');
    putLittleEndian(threads, 4, spec.thread, 4);
    streams.push_back({3, threads});
    streams.push_back({4, ""}); // the module list, filled once the names have their places
    std::string system(56, '\0');
    putLittleEndian(system, 0, 9, 2);     // x64
    putLittleEndian(system, 6, 4, 1);     // processors
    putLittleEndian(system, 8, 10, 4);    // 10.0
    putLittleEndian(system, 16, 19045, 4);
    streams.push_back({7, system});
    // The exception stream is added last, as the fourth stream, which is why the layout puts its
    // directory entry at directory + 3 * 12 = 68.
    if (spec.exception) {
        std::string exception(168, '\0');
        putLittleEndian(exception, 0, spec.thread, 4);
        putLittleEndian(exception, 8, spec.code, 4);
        putLittleEndian(exception, 24, spec.address, 8);
        streams.push_back({6, exception});
    }
    const std::size_t header = 32;
    const std::size_t directory = header;
    // Offsets are fixed before the module list exists, using its final size of 4 + 2 * 108 = 220.
    // With an exception: threads at 80, modules at 132, system at 352, exception at 408, and names
    // from 576.
    std::size_t at = directory + streams.size() * 12;
    const std::size_t modules = 2;
    const std::size_t moduleListSize = 4 + modules * 108;
    std::vector<std::size_t> offsets;
    for (const Stream& stream : streams) {
        offsets.push_back(at);
        at += stream.type == 4 ? moduleListSize : stream.bytes.size();
    }
    const std::string names[] = {minidumpString("C:\\Program Files\\Ormel\\OrmelVossel.exe"),
        minidumpString("C:\\windows\\system32\\ntdll.dll")};
    std::string moduleList;
    appendLittleEndian(moduleList, modules, 4);
    const std::uint64_t bases[] = {0x140000000, 0x7FFD00000000};
    // The names are appended after the last stream in the same order as this loop, so each name's
    // offset is the streams' end plus the sizes of the names before it.
    std::size_t nameAt = at;
    for (std::size_t i = 0; i < modules; ++i) {
        std::string module(108, '\0');
        putLittleEndian(module, 0, bases[i], 8);
        putLittleEndian(module, 8, 0x20000, 4);
        putLittleEndian(module, 20, nameAt, 4);
        nameAt += names[i].size();
        moduleList += module;
    }
    streams[1].bytes = moduleList;

    std::string dump = "MDMP";
    appendLittleEndian(dump, 0xA793, 4);
    appendLittleEndian(dump, streams.size(), 4);
    appendLittleEndian(dump, directory, 4);
    appendLittleEndian(dump, 0, 4);
    appendLittleEndian(dump, 0, 4);
    appendLittleEndian(dump, 0x2, 8); // full memory
    for (std::size_t i = 0; i < streams.size(); ++i) {
        appendLittleEndian(dump, streams[i].type, 4);
        appendLittleEndian(dump, streams[i].bytes.size(), 4);
        appendLittleEndian(dump, offsets[i], 4);
    }
    for (const Stream& stream : streams) {
        dump += stream.bytes;
    }
    for (const std::string& name : names) {
        dump += name;
    }
    if (layout) {
        layout->directory = directory;
        layout->streams = streams.size();
        layout->moduleList = offsets[1];
        layout->exceptionEntry = spec.exception ? directory + 3 * 12 : 0;
    }
    return dump;
}

std::string buildStackDump(const StackDumpSpec& spec)
{
    // Header and a directory of five streams, then the streams, the names, the context and last
    // the memory, which a full dump keeps in one run from the memory list's base.
    constexpr std::size_t kStreams = 5;
    // The whole layout is computed, then zeros are allocated up to where the memory starts and
    // patched in place; only the memory is appended. With exampleStackDump's two modules and two
    // ranges: threads at 92, modules at 144, system at 364, exception at 420, memory list at 588,
    // and names from 636.
    std::size_t at = 32 + kStreams * 12;
    const std::size_t threadsAt = at;
    at += 4 + 48;
    const std::size_t modulesAt = at;
    at += 4 + spec.modules.size() * 108;
    const std::size_t systemAt = at;
    at += 56;
    const std::size_t exceptionAt = at;
    at += 168;
    const std::size_t memoryListAt = at;
    at += 16 + spec.memory.size() * 16;
    std::string names;
    std::vector<std::size_t> nameAt;
    for (const DumpModuleSpec& module : spec.modules) {
        nameAt.push_back(at + names.size());
        names += minidumpString(module.name);
    }
    at += names.size();
    const std::size_t contextAt = at;
    at += spec.context.size();
    const std::size_t memoryAt = at;

    std::string dump(memoryAt, '\0');
    putLittleEndian(dump, 0, 0x504D444D, 4);
    putLittleEndian(dump, 4, 0xA793, 4);
    putLittleEndian(dump, 8, kStreams, 4);
    putLittleEndian(dump, 12, 32, 4);
    putLittleEndian(dump, 24, 0x2, 8);
    // Without an exception, the fourth entry keeps its size and offset but gets type 0, so the
    // directory still lists five streams and no offset moves.
    const std::size_t entries[kStreams][3] = {{3, 4 + 48, threadsAt}, {4, 4 + spec.modules.size() * 108, modulesAt},
        {7, 56, systemAt}, {spec.exception ? 6u : 0u, 168, exceptionAt}, {9, 16 + spec.memory.size() * 16, memoryListAt}};
    for (std::size_t i = 0; i < kStreams; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            putLittleEndian(dump, 32 + i * 12 + k * 4, entries[i][k], 4);
        }
    }
    putLittleEndian(dump, threadsAt, 1, 4);
    putLittleEndian(dump, threadsAt + 4, spec.thread, 4);
    // The thread's context size and offset sit at 40 and 44 of its entry; a dump without an
    // exception gives its registers only through them.
    putLittleEndian(dump, threadsAt + 4 + 40, spec.context.size(), 4);
    putLittleEndian(dump, threadsAt + 4 + 44, contextAt, 4);
    putLittleEndian(dump, modulesAt, spec.modules.size(), 4);
    for (std::size_t i = 0; i < spec.modules.size(); ++i) {
        putLittleEndian(dump, modulesAt + 4 + i * 108, spec.modules[i].base, 8);
        putLittleEndian(dump, modulesAt + 4 + i * 108 + 8, spec.modules[i].size, 4);
        putLittleEndian(dump, modulesAt + 4 + i * 108 + 20, nameAt[i], 4);
    }
    putLittleEndian(dump, systemAt, spec.architecture, 2);
    putLittleEndian(dump, exceptionAt, spec.thread, 4);
    putLittleEndian(dump, exceptionAt + 8, 0xC0000005, 4);
    putLittleEndian(dump, exceptionAt + 24, spec.address, 8);
    putLittleEndian(dump, exceptionAt + 160, spec.context.size(), 4);
    putLittleEndian(dump, exceptionAt + 164, contextAt, 4);
    // The 64-bit list has one base offset for all ranges, whose bytes follow one another from
    // memoryAt in list order, so each range starts at memoryAt plus the sizes of the ranges before
    // it.
    putLittleEndian(dump, memoryListAt, spec.memory.size(), 8);
    putLittleEndian(dump, memoryListAt + 8, memoryAt, 8);
    for (std::size_t i = 0; i < spec.memory.size(); ++i) {
        putLittleEndian(dump, memoryListAt + 16 + i * 16, spec.memory[i].address, 8);
        putLittleEndian(dump, memoryListAt + 16 + i * 16 + 8, spec.memory[i].bytes.size(), 8);
    }
    // With no modules, names is empty and the position is memoryAt, the string's end, so nothing
    // is inserted.
    dump.replace(nameAt.empty() ? memoryAt : nameAt[0], names.size(), names);
    dump.replace(contextAt, spec.context.size(), spec.context);
    for (const DumpMemorySpec& memory : spec.memory) {
        dump += memory.bytes;
    }
    return dump;
}

std::string x64Context(std::uint64_t rip, std::uint64_t rsp, std::uint64_t rbp)
{
    // rsp and rbp are the fifth and sixth 8-byte registers counted from 0x78, so they land at 0x98
    // and 0xA0.
    std::string context(0x4D0, '\0');
    putLittleEndian(context, 0x30, 0x10001F, 4); // all of the processor's registers
    putLittleEndian(context, 0x78 + 8 * 4, rsp, 8);
    putLittleEndian(context, 0x78 + 8 * 5, rbp, 8);
    putLittleEndian(context, 0xF8, rip, 8);
    return context;
}

std::string x86Context(std::uint32_t eip, std::uint32_t esp, std::uint32_t ebp)
{
    std::string context(0x2CC, '\0');
    putLittleEndian(context, 0, 0x1003F, 4);
    putLittleEndian(context, 0xB4, ebp, 4);
    putLittleEndian(context, 0xB8, eip, 4);
    putLittleEndian(context, 0xC4, esp, 4);
    return context;
}

std::string unwindInfo(std::uint8_t prolog, const std::vector<std::uint16_t>& codes, std::uint8_t flags,
    std::uint8_t frameRegister, std::uint8_t frameOffset)
{
    std::string info;
    info += static_cast<char>(1 | (flags << 3));
    info += static_cast<char>(prolog);
    info += static_cast<char>(codes.size());
    info += static_cast<char>(frameRegister | (frameOffset << 4));
    for (const std::uint16_t code : codes) {
        appendLittleEndian(info, code, 2);
    }
    // An odd number of codes gets an empty slot, so the codes fill a multiple of four bytes: one
    // code gives 4 + 2 + 2 = 8 bytes.
    if (codes.size() % 2 != 0) {
        info.append(2, '\0');
    }
    return info;
}

std::string buildImage64(std::uint32_t size, const std::vector<ImageFunctionSpec>& functions)
{
    // Headers at 0, the export table at 0x400, the function table at 0x800, unwind info from 0xA00.
    constexpr std::size_t kPe = 0x80;
    constexpr std::size_t kOptional = kPe + 24;
    constexpr std::size_t kDirectories = kOptional + 112;
    constexpr std::uint32_t kExports = 0x400;
    constexpr std::uint32_t kFunctionTable = 0x800;
    // size must reach past every table and the unwind info placed from 0xA00, because numbers are
    // patched in place and never extend the image.
    std::string image(size, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    putLittleEndian(image, 0x3C, kPe, 4);
    putLittleEndian(image, kPe, 0x00004550, 4);
    putLittleEndian(image, kPe + 4, 0x8664, 2);
    putLittleEndian(image, kPe + 20, 240, 2);
    putLittleEndian(image, kOptional, 0x20B, 2);
    putLittleEndian(image, kOptional + 56, size, 4);
    putLittleEndian(image, kOptional + 108, 16, 4);

    const std::uint32_t count = static_cast<std::uint32_t>(functions.size());
    // The export arrays follow the 40-byte directory. For exampleChain: addresses at 0x428, name
    // pointers at 0x434, ordinals at 0x440, and names from 0x446 to 0x459, which makes the
    // directory's size 0x59.
    const std::uint32_t addresses = kExports + 40;
    const std::uint32_t namePointers = addresses + 4 * count;
    const std::uint32_t ordinals = namePointers + 4 * count;
    std::uint32_t nameAt = ordinals + 2 * count;
    putLittleEndian(image, kExports + 20, count, 4);
    putLittleEndian(image, kExports + 24, count, 4);
    putLittleEndian(image, kExports + 28, addresses, 4);
    putLittleEndian(image, kExports + 32, namePointers, 4);
    putLittleEndian(image, kExports + 36, ordinals, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        putLittleEndian(image, addresses + 4 * i, functions[i].begin, 4);
        putLittleEndian(image, namePointers + 4 * i, nameAt, 4);
        putLittleEndian(image, ordinals + 2 * i, i, 2);
        image.replace(nameAt, functions[i].name.size() + 1, functions[i].name + '\0');
        nameAt += static_cast<std::uint32_t>(functions[i].name.size() + 1);
    }
    putLittleEndian(image, kDirectories, kExports, 4);
    putLittleEndian(image, kDirectories + 4, nameAt - kExports, 4);

    std::uint32_t entries = 0;
    std::uint32_t unwindAt = 0xA00;
    for (const ImageFunctionSpec& function : functions) {
        // Functions with neither unwind bytes nor a place get no entry, so the table holds only
        // the others, packed from 0x800.
        if (function.unwind.empty() && function.unwindAt == 0) {
            continue; // a leaf function
        }
        const std::uint32_t entry = kFunctionTable + 12 * entries++;
        putLittleEndian(image, entry, function.begin, 4);
        putLittleEndian(image, entry + 4, function.end, 4);
        // A given unwindAt is used as it stands and nothing is written there. For exampleChain,
        // Middle's 8 bytes go to 0xA00 and Outer's 8 bytes to 0xA08, making a 24-byte function
        // table.
        putLittleEndian(image, entry + 8, function.unwindAt ? function.unwindAt : unwindAt, 4);
        if (function.unwindAt == 0) {
            image.replace(unwindAt, function.unwind.size(), function.unwind);
            unwindAt += static_cast<std::uint32_t>(function.unwind.size());
        }
    }
    putLittleEndian(image, kDirectories + 3 * 8, kFunctionTable, 4);
    putLittleEndian(image, kDirectories + 3 * 8 + 4, 12 * entries, 4);
    return image;
}

std::uint16_t unwindCode(std::uint8_t at, std::uint8_t operation, std::uint8_t info)
{
    // The low byte is the prolog offset; the high byte holds the operation in its low four bits
    // and the detail in its high four, so unwindCode(4, 2, 4) is 0x4204.
    return static_cast<std::uint16_t>(at | ((operation | (info << 4)) << 8));
}

std::vector<ImageFunctionSpec> exampleChain()
{
    // In the x64 unwind format, operation 2 allocates detail * 8 + 8 bytes and operation 0 pushes
    // register number detail. Middle allocates 4 * 8 + 8 = 0x28 bytes; Outer allocates 0x20 and
    // pushes register 5, rbp.
    return {{"Inner", 0x2000, 0x2010, "", 0}, {"Middle", 0x2100, 0x2140, unwindInfo(4, {unwindCode(4, 2, 4)}), 0},
        {"Outer", 0x2200, 0x2240, unwindInfo(5, {unwindCode(5, 2, 3), unwindCode(1, 0, 5)}), 0}};
}

StackDumpSpec exampleStackDump(std::uint64_t base, bool withImage)
{
    constexpr std::uint64_t kRsp = kExampleStackPointer;
    std::string stack(0x1000, '\0');
    // Offsets in stack are addresses minus 0x10000. Inner is a leaf, so its return address is at
    // rsp, 0x10100. Middle's 0x28 bytes put its return address at 0x10130. Outer resumes with rsp
    // at 0x10138, so its saved rbp is at 0x10158 and its return address at 0x10160, which stays
    // zero.
    putLittleEndian(stack, kRsp - kExampleStack, base + 0x2120, 8);            // Middle's call of Inner
    putLittleEndian(stack, kRsp + 8 + 0x28 - kExampleStack, base + 0x2220, 8); // Outer's call of Middle
    putLittleEndian(stack, kRsp + 0x38 + 0x20 - kExampleStack, 0x999, 8);      // Outer's saved rbp
    StackDumpSpec spec;
    spec.modules = {{base, kExampleImageSize, "C:\\Program Files\\Ormel\\App.exe"},
        {0x7FFD00000000, 0x20000, "C:\\windows\\system32\\ntdll.dll"}};
    spec.memory = {{kExampleStack, stack}};
    if (withImage) {
        // With the image as a memory range at base, the walker can read the function table and
        // unwind info from the dump itself.
        spec.memory.push_back({base, buildImage64(kExampleImageSize, exampleChain())});
    }
    // 0x2004 lies inside Inner (0x2000 to 0x2010) and becomes rip; rbp starts at 0.
    spec.address = base + 0x2004;
    spec.context = x64Context(spec.address, kRsp);
    return spec;
}

} // namespace prt
