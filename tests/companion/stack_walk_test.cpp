/*
 * Tests stack walking over dumps built with chosen images, stacks and registers. x64 walks by the
 * image's unwind data and export names, and without the image by scanning; x86 walks follow the
 * frame-pointer chain. Further tests cover the crash signature's independence from load address
 * and system frames, the companion summary's text and JSON, and broken inputs that must each end
 * the walk with a reason. Each walk runs readMinidump, then walkStacks with a CReportBudget, whose
 * held bytes are checked to stay small.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "decrypt/byte_source.h"
#include "decrypt/crash_signature.h"
#include "decrypt/minidump_reader.h"
#include "decrypt/stack_walk.h"
#include "decrypt/triage_summary.h"
#include "fixture_report.h"
#include "minidump_builder.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace prt {

namespace {

// Load address of the example image; the signature test repeats the dump at another base.
constexpr std::uint64_t kBase = 0x140000000;

struct Walked {
    MinidumpFacts facts;
    std::vector<StackWalk> walks;
    // Bytes the report budget still counts as held after the walk.
    std::uint64_t held = 0;
};

Walked walk(const StackDumpSpec& spec)
{
    const std::string dump = buildStackDump(spec);
    CMemorySource source(dump);
    Walked walked;
    walked.facts = readMinidump(source);
    CReportBudget budget;
    walked.walks = walkStacks(source, walked.facts, false, &budget);
    walked.held = budget.held();
    return walked;
}

std::vector<std::string> names(const StackWalk& walk)
{
    std::vector<std::string> named;
    for (const StackFrame& frame : walk.frames) {
        // Marks frames found by scanning the stack rather than by unwinding, so expected lists
        // show how each frame was found.
        named.push_back(frameName(frame) + (frame.scanned ? " scanned" : ""));
    }
    return named;
}

TEST(StackWalk, UnwindsTheImagesOwnDataAndNamesEachFrameByItsExport)
{
    const Walked walked = walk(exampleStackDump(kBase, true));
    ASSERT_TRUE(walked.facts.ok) << walked.facts.why;
    ASSERT_EQ(walked.walks.size(), 1u);
    EXPECT_EQ(walked.walks[0].threadId, 0x24u);
    // Each frame is named by the export it falls in, plus its offset into that export.
    EXPECT_EQ(names(walked.walks[0]),
        (std::vector<std::string>{"App.exe!Inner+0x4", "App.exe!Middle+0x20", "App.exe!Outer+0x20"}));
    EXPECT_EQ(walked.walks[0].end, "reached the stack's first frame (a return address of 0)");
}

TEST(StackWalk, WithoutTheImageScansTheStackAndSaysSo)
{
    const Walked walked = walk(exampleStackDump(kBase, false));
    ASSERT_EQ(walked.walks.size(), 1u);
    // Without the image, the first frame comes from the registers and the rest from scanning,
    // named only by module and offset.
    EXPECT_EQ(names(walked.walks[0]),
        (std::vector<std::string>{"App.exe+0x2004", "App.exe+0x2120 scanned", "App.exe+0x2220 scanned"}));
    EXPECT_NE(walked.walks[0].end.find("no return address found scanning"), std::string::npos) << walked.walks[0].end;
}

TEST(StackWalk, X86FollowsTheFramePointerChain)
{
    StackDumpSpec spec;
    spec.architecture = 0;
    spec.modules = {{0x400000, 0x10000, "C:\\Program Files (x86)\\Ormel\\App.exe"}};
    // The context's frame pointer 0x20010 is stack offset 0x10, which holds the saved 0x20030 with
    // return address 0x401000 above it. Offset 0x30 holds 0 with return 0x402000, which ends the
    // chain. With the module at 0x400000, the frames are +0x500, +0x1000 and +0x2000.
    std::string stack(0x100, '\0');
    putLittleEndian(stack, 0x10, 0x20030, 4); // the caller's ebp
    putLittleEndian(stack, 0x14, 0x401000, 4);
    putLittleEndian(stack, 0x30, 0, 4);
    putLittleEndian(stack, 0x34, 0x402000, 4);
    spec.memory = {{0x20000, stack}};
    spec.address = 0x400500;
    spec.context = x86Context(0x400500, 0x20000, 0x20010);
    const Walked walked = walk(spec);
    ASSERT_EQ(walked.walks.size(), 1u);
    EXPECT_EQ(names(walked.walks[0]), (std::vector<std::string>{"App.exe+0x500", "App.exe+0x1000", "App.exe+0x2000"}));
}

TEST(StackWalk, TheSignatureIsTheSameAtAnyLoadAddressAndPassesOverTheSystemsFrames)
{
    // extra frames go in at place: the system's frames a crash in the runtime begins with, or a
    // scan's stale value between the client's frames.
    const auto signatureOf = [](const StackDumpSpec& spec, const std::vector<StackFrame>& extra, std::size_t place = 0) {
        const std::string dump = buildStackDump(spec);
        CMemorySource source(dump);
        TriageSummary summary;
        summary.dumps.push_back({"crash.dmp", dump.size(), readMinidump(source), {}, {}});
        summary.dumps[0].stacks = walkStacks(source, summary.dumps[0].facts, false);
        auto& frames = summary.dumps[0].stacks.at(0).frames;
        // place counts from the top frame, so 0 puts the extra frames before all of the walk's
        // own.
        frames.insert(frames.begin() + static_cast<std::ptrdiff_t>(place), extra.begin(), extra.end());
        return crashSignature(summary);
    };
    const std::string here = signatureOf(exampleStackDump(kBase, true), {});
    // Module names are lowercased and offsets dropped, so the signature keys on module and
    // function alone.
    EXPECT_EQ(here, "0xC0000005 app.exe: app.exe!Inner < app.exe!Middle < app.exe!Outer");
    // The same image loaded at another base gives the same signature.
    EXPECT_EQ(signatureOf(exampleStackDump(0x7FF612340000, true), {}), here);
    StackFrame system;
    system.module = "NTDLL.dll";
    system.function = "RtlRaiseException";
    system.offset = 0x3F;
    EXPECT_EQ(signatureOf(exampleStackDump(kBase, true), {system}), here);
    // Two system frames between the first and second client frames are passed over as well.
    EXPECT_EQ(signatureOf(exampleStackDump(kBase, true), {system, system}, 1), here);
    // A scanned walk without exports keeps only the module names.
    EXPECT_EQ(signatureOf(exampleStackDump(kBase, false), {}),
        "0xC0000005 app.exe: app.exe < app.exe < app.exe");
}

TEST(StackWalk, SummaryShowsTheStackAndTheSignatureAndWalksAHangsThreadsWhenAsked)
{
    CScratchFolder scratch;
    StackDumpSpec hang = exampleStackDump(kBase, true);
    // The hang dump is the crash dump without its exception.
    hang.exception = false;
    ASSERT_TRUE(writeZip(scratch / "crash.zip", {{"fulldump.dmp", buildStackDump(exampleStackDump(kBase, true))}}));
    ASSERT_TRUE(writeZip(scratch / "hang.zip", {{"fulldump.dmp", buildStackDump(hang)}}));
    const auto summary = [&](const char* report, std::vector<std::string> options) {
        options.insert(options.begin(), {"summary", (scratch / report).string()});
        const ProgramRun run = runProgram(companionProgram(), options, scratch.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    };
    const std::string text = summary("crash.zip", {});
    EXPECT_NE(text.find("  fulldump.dmp stack: thread 36, 3 frames, the walk ended: reached the stack's first frame "
                        "(a return address of 0)\n  #0 App.exe!Inner+0x4\n  #1 App.exe!Middle+0x20\n"
                        "  #2 App.exe!Outer+0x20\n"),
        std::string::npos) << text;
    EXPECT_NE(text.find("  Signature:      0xC0000005 app.exe: app.exe!Inner < app.exe!Middle < app.exe!Outer\n"),
        std::string::npos) << text;

    const nlohmann::json page = nlohmann::json::parse(summary("crash.zip", {"--json"}));
    EXPECT_EQ(page["signature"], "0xC0000005 app.exe: app.exe!Inner < app.exe!Middle < app.exe!Outer");
    const nlohmann::json& stack = page["dumps"][0]["stacks"][0];
    EXPECT_EQ(stack["thread"], 0x24);
    EXPECT_EQ(stack["end"], "reached the stack's first frame (a return address of 0)");
    ASSERT_EQ(stack["frames"].size(), 3u);
    EXPECT_EQ(stack["frames"][1]["name"], "App.exe!Middle+0x20");
    EXPECT_EQ(stack["frames"][1]["function"], "Middle");
    EXPECT_EQ(stack["frames"][1]["offset"], 0x20);
    EXPECT_EQ(stack["frames"][1]["scanned"], false);

    const std::string quiet = summary("hang.zip", {});
    // Without an exception the signature reads hang, and no stack is printed unless --threads asks
    // for the threads to be walked.
    EXPECT_NE(quiet.find("  Signature:      hang\n"), std::string::npos) << quiet;
    EXPECT_EQ(quiet.find(" stack:"), std::string::npos) << quiet;
    const std::string threads = summary("hang.zip", {"--threads"});
    EXPECT_NE(threads.find("  fulldump.dmp stack: thread 36, 3 frames"), std::string::npos) << threads;
    EXPECT_NE(threads.find("  Signature:      hang\n"), std::string::npos) << threads;
}

// The walker's edges: each walk ends with its reason, in a few frames, holding little.
struct EdgeCase {
    const char* name;
    StackDumpSpec spec;
    const char* end;
};

std::vector<EdgeCase> edgeCases()
{
    std::vector<EdgeCase> cases;
    {
        StackDumpSpec spec = exampleStackDump(kBase, false);
        std::vector<ImageFunctionSpec> functions = exampleChain();
        // An unwind offset far past the image's size must be caught before anything is read there.
        functions[1].unwindAt = 0x7FFFFFF0;
        spec.memory.push_back({kBase, buildImage64(kExampleImageSize, functions)});
        cases.push_back({"unwind data outside the image", spec, "unwind data of App.exe+0x2120 points outside its image"});
    }
    {
        // Middle's unwind info chains to an entry naming that same unwind info.
        StackDumpSpec spec = exampleStackDump(kBase, false);
        std::vector<ImageFunctionSpec> functions = exampleChain();
        functions[1].unwindAt = 0xE00;
        std::string image = buildImage64(kExampleImageSize, functions);
        std::string looped = unwindInfo(4, {unwindCode(4, 2, 4)}, 4);
        // Appended as a function entry of begin 0x2100, end 0x2140 and unwind data 0xE00, which
        // points back at the unwind info that ends with it, so following the chain returns to its
        // start.
        appendLittleEndian(looped, 0x2100, 4);
        appendLittleEndian(looped, 0x2140, 4);
        appendLittleEndian(looped, 0xE00, 4);
        image.replace(0xE00, looped.size(), looped);
        spec.memory.push_back({kBase, image});
        cases.push_back({"chained unwind data in a loop", spec, "chains deeper than 32"});
    }
    {
        // Middle keeps its frame in rbp, which points below the stack pointer: back down the stack.
        StackDumpSpec spec = exampleStackDump(kBase, false);
        std::vector<ImageFunctionSpec> functions = exampleChain();
        functions[1].unwind = unwindInfo(4, {unwindCode(4, 3, 0)}, 0, 5, 0);
        spec.memory.push_back({kBase, buildImage64(kExampleImageSize, functions)});
        putLittleEndian(spec.memory[0].bytes, 0x80, kBase + 0x2220, 8);
        spec.address = kBase + 0x2120;
        spec.context = x64Context(spec.address, kExampleStackPointer, kExampleStack + 0x80);
        cases.push_back({"a loop in the frame chain (x64)", spec, "the stack pointer did not move on"});
    }
    {
        StackDumpSpec spec;
        spec.architecture = 0;
        spec.modules = {{0x400000, 0x10000, "App.exe"}};
        std::string stack(0x100, '\0');
        putLittleEndian(stack, 0x10, 0x20010, 4); // ebp saved as itself
        putLittleEndian(stack, 0x14, 0x401000, 4);
        spec.memory = {{0x20000, stack}};
        spec.address = 0x400500;
        spec.context = x86Context(0x400500, 0x20000, 0x20010);
        // The self-referring ebp gives the chain nothing new, so the walk falls back to scanning
        // and ends when the scan finds no return address.
        cases.push_back({"a loop in the frame chain (x86)", spec, "no return address found scanning"});
    }
    {
        StackDumpSpec spec = exampleStackDump(kBase, true);
        // A stack pointer of 0x50000 lies outside the stack memory in the dump, so the walk stops
        // there.
        spec.context = x64Context(spec.address, 0x50000);
        cases.push_back({"stack pointer outside the stack memory", spec, "the stack pointer 0x50000 lies outside the memory"});
    }
    {
        StackDumpSpec spec = exampleStackDump(kBase, true);
        // Other.dll begins inside App.exe, and Wide.dll, starting 0x1000 below kBase, covers both;
        // the walk must still end by its scan.
        spec.modules.push_back({kBase + 0x1000, kExampleImageSize, "Other.dll"});
        spec.modules.push_back({kBase - 0x1000, 0x10000, "Wide.dll"});
        cases.push_back({"modules whose ranges overlap", spec, "no return address found scanning"});
    }
    {
        StackDumpSpec spec = exampleStackDump(kBase, false);
        for (std::size_t at = 0; at < spec.memory[0].bytes.size(); at += 8) {
            // Every 8-byte slot holds a return address into the image, so only the frame cap ends
            // the walk.
            putLittleEndian(spec.memory[0].bytes, at, kBase + 0x2120, 8);
        }
        cases.push_back({"a stack of return addresses", spec, "stopped after 64 frames"});
        // Every frame in a module of the longest name a dump may give: what the frames keep of it
        // is bounded, not 64 copies of it.
        spec.modules[0].name = std::string(32000, 'A') + ".exe";
        cases.push_back({"64 frames in a module of a 32,000-character name", spec, "stopped after 64 frames"});
    }
    {
        StackDumpSpec spec = exampleStackDump(kBase, true);
        // 0x100 bytes are too few to hold the thread's registers.
        spec.context.resize(0x100);
        cases.push_back({"registers cut short", spec, "the thread's registers are not in the dump"});
    }
    return cases;
}

TEST(StackWalk, EveryEdgeEndsTheWalkWithItsReason)
{
    for (const EdgeCase& edge : edgeCases()) {
        const Walked walked = walk(edge.spec);
        ASSERT_TRUE(walked.facts.ok) << edge.name << ": " << walked.facts.why;
        ASSERT_EQ(walked.walks.size(), 1u) << edge.name;
        const StackWalk& walk = walked.walks[0];
        EXPECT_NE(walk.end.find(edge.end), std::string::npos) << edge.name << ": " << walk.end;
        // Every walk must stay within kMostFrames frames, hold under 2 MiB (2u << 20 is 2,097,152
        // bytes), and keep module names within kLongestModuleName.
        EXPECT_LE(walk.frames.size(), kMostFrames) << edge.name;
        EXPECT_LT(walked.held, 2u << 20) << edge.name;
        for (const StackFrame& frame : walk.frames) {
            EXPECT_LE(frame.module.size(), kLongestModuleName) << edge.name;
        }
    }
}

} // namespace

} // namespace prt
