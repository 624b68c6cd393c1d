#pragma once

#include <cstdint>
#include <string>

namespace prt {

// What the tests of the two builds see differently; everything else they assert alike. The 32-bit
// build is the one that ships: its test programs, the tool and the doubles built with it run as
// WOW64 processes (under Wine's WoW64 mode here, as on 64-bit Windows). The 64-bit build's run as
// native 64-bit processes. A test that meets one of these facts asserts the one of the build it
// runs in.

// Whether this is the 32-bit build.
constexpr bool kThirtyTwoBitBuild = sizeof(void*) == 4;

// Whether the GDI census finds a handle table in this build's processes (the tool's, the client
// double's, the test's own): only a WOW64 process has the table it reads. It then writes gdi.txt;
// for a 64-bit process it writes nothing.
constexpr bool kCensusReadsThisBuildsProcesses = kThirtyTwoBitBuild;

// The room the archive's reservation takes in a process of this build that holds no other large
// reservation. 32-bit: the largest free range less 64 MiB kept for the rest of the run; the
// large-address-aware flag (which the tool and every test program linking the archive carry) makes
// that range the 2 GB above the classic 2 GB, so at most 1,984 MiB. Without the flag the range is
// a part of the classic 2 GB, and the process is left next to no room of its own. 64-bit: what a
// 32-bit length can address, 4,095 MiB.
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kThirtyTwoBitArchiveRoomAtMost = 1984 * kMiB;
constexpr std::uint64_t kArchiveRoomAtLeast = kThirtyTwoBitBuild ? 1900 * kMiB : 0xFFFF0000u;
constexpr std::uint64_t kArchiveRoomAtMost = kThirtyTwoBitBuild ? kThirtyTwoBitArchiveRoomAtMost : 0xFFFF0000u;

// Whether this process runs as a WOW64 process (a 32-bit process on 64-bit Windows), asked of the
// system: the 32-bit build's tests check with it that they run where the facts above hold.
bool runsAsWow64Process();

// A process's machine, asked of the system: true for a native 64-bit process.
bool isSixtyFourBitProcess(unsigned long processId);

// The path of a test double built as a 64-bit program in both builds: the 64-bit build's own, and
// in the 32-bit build the one made beside it with the 64-bit toolchain in doubles64\. The sibling
// product's 64-bit companion "dntcolex64.exe" is one: a 64-bit process, whichever tool looks for it.
std::wstring sixtyFourBitDoublePath(const std::wstring& fileName);

} // namespace prt
