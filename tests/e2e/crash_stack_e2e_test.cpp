// The client double crashes on purpose through a known chain of its own functions and writes a
// dump with the exception, as the client's crash handler does; the companion's walker reads the
// crashing thread's stack from that dump alone.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "decrypt/crash_signature.h"
#include "decrypt/file_access.h"
#include "decrypt/minidump_reader.h"
#include "decrypt/stack_walk.h"
#include "decrypt/triage_summary.h"
#include "doubles/ormel_vossel/crash_path.h"
#include "support/scoped_temp_folder.h"
#include "support/tool_runner.h"

namespace prt {

namespace {

struct Crash {
    std::uint64_t base = 0; // where the double's image was loaded
    StackWalk walk;
    std::string signature;
};

// The test's PATH with the build's folder first: the copy loaded elsewhere finds the client's
// libraries there.
EnvironmentOverrides withLibraries()
{
    std::wstring path(32768, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
    return {{L"PATH", testBinaryFolder() + L";" + path}};
}

// program is the double (or its copy loaded elsewhere); memory "full" or "mini".
Crash crashTheDouble(const std::wstring& program, const std::wstring& memory)
{
    ScopedTempFolder folder;
    const std::wstring dumpPath = folder.path() + L"crash.dmp";
    const std::optional<unsigned long> exit = runProgram(program,
        L"--crash-dump \"" + dumpPath + L"\" --crash-memory " + memory, withLibraries(), 300000);
    EXPECT_EQ(exit, std::optional<unsigned long>(kCrashDumpWritten));
    Crash crash;
    const auto source = openFileSource(dumpPath);
    if (!source) {
        ADD_FAILURE() << "no dump was written";
        return crash;
    }
    TriageSummary summary;
    summary.dumps.push_back({"crash.dmp", source->size(), readMinidump(*source), {}, {}});
    SummaryDump& dump = summary.dumps.back();
    EXPECT_TRUE(dump.facts.ok) << dump.facts.why;
    EXPECT_TRUE(dump.facts.exception.has_value());
    EXPECT_EQ(minidumpKind(dump.facts), memory == L"full" ? "full memory" : "minidump");
    dump.stacks = walkStacks(*source, dump.facts, false);
    crash.signature = crashSignature(summary);
    for (const MinidumpModule& module : dump.facts.modules) {
        if (moduleFileName(module.name) == "OrmelVossel.exe") {
            crash.base = module.base;
        }
    }
    if (dump.stacks.size() == 1) {
        crash.walk = dump.stacks.front();
    } else {
        ADD_FAILURE() << "the exception's thread was not walked";
    }
    return crash;
}

std::string framesText(const StackWalk& walk)
{
    std::string text;
    for (const StackFrame& frame : walk.frames) {
        text += frameName(frame) + (frame.scanned ? " (found by scanning)" : "") + "\n";
    }
    return text + "ended: " + walk.end;
}

const char* const kChain[] = {"OrmelCrashTouch", "OrmelCrashDeliver", "OrmelCrashDispatch"};

TEST(CrashStack, AFullDumpOfTheDoublesCrashNamesItsChainInnermostFirstWhereverItWasLoaded)
{
    const Crash here = crashTheDouble(testBinaryFolder() + L"OrmelVossel.exe", L"full");
    ASSERT_GE(here.walk.frames.size(), 3u) << framesText(here.walk);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(here.walk.frames[i].module, "OrmelVossel.exe") << framesText(here.walk);
        EXPECT_EQ(here.walk.frames[i].function, kChain[i]) << framesText(here.walk);
        EXPECT_FALSE(here.walk.frames[i].scanned) << framesText(here.walk);
    }
    EXPECT_EQ(here.signature.rfind("0xC0000005 ormelvossel.exe: ormelvossel.exe!OrmelCrashTouch < "
                                   "ormelvossel.exe!OrmelCrashDeliver < ormelvossel.exe!OrmelCrashDispatch", 0),
        0u) << here.signature;

    const Crash moved = crashTheDouble(testBinaryFolder() + L"moved\\OrmelVossel.exe", L"full");
    EXPECT_NE(moved.base, here.base);
    EXPECT_EQ(moved.signature, here.signature) << framesText(moved.walk);
}

TEST(CrashStack, APlainMinidumpOfTheDoublesCrashFindsTheSameChainByScanning)
{
    // Without the image in the dump the frames are module and offset; the full dump of the same
    // program names them, so the same offsets are the same functions. A scan also finds stale
    // values that point into the system's modules between them: the double's own frames, in
    // order, are the chain.
    const Crash full = crashTheDouble(testBinaryFolder() + L"OrmelVossel.exe", L"full");
    const Crash mini = crashTheDouble(testBinaryFolder() + L"OrmelVossel.exe", L"mini");
    std::vector<StackFrame> own;
    for (const StackFrame& frame : mini.walk.frames) {
        if (frame.module == "OrmelVossel.exe") {
            own.push_back(frame);
        }
    }
    ASSERT_GE(full.walk.frames.size(), 3u) << framesText(full.walk);
    ASSERT_GE(own.size(), 3u) << framesText(mini.walk);
    EXPECT_EQ(mini.walk.frames[0].module, "OrmelVossel.exe") << framesText(mini.walk);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(own[i].address - mini.base, full.walk.frames[i].address - full.base)
            << framesText(mini.walk) << "\n" << framesText(full.walk);
        // x64 needs the image's unwind data, which a minidump leaves out; x86 follows the double's
        // frame pointers without it.
        EXPECT_EQ(own[i].scanned, sizeof(void*) == 8 && i > 0) << framesText(mini.walk);
    }
    EXPECT_EQ(mini.signature, "0xC0000005 ormelvossel.exe: ormelvossel.exe < ormelvossel.exe < ormelvossel.exe");
    const Crash moved = crashTheDouble(testBinaryFolder() + L"moved\\OrmelVossel.exe", L"mini");
    EXPECT_NE(moved.base, mini.base);
    EXPECT_EQ(moved.signature, mini.signature) << framesText(moved.walk);
}

} // namespace

} // namespace prt
