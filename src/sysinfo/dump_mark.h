#pragma once

#include <windows.h>
#include <dbghelp.h>

#include <cstdint>

namespace prt {

// Every dump the tool and its dump program write carries this stream of its own. A later run
// knows by it that a dump found at a dump's path was made by an earlier run, for another moment
// and perhaps another process, and makes a fresh one; a dump without it (made by hand, or by the
// client when it crashed) is used as it is.

// Above the reserved stream types, as the format asks of a writer's own streams.
inline constexpr std::uint32_t kToolDumpMarkStreamType = 0x56505254; // "VPRT"
inline constexpr char kToolDumpMarkText[] = "made by VosselPRT";

// The user stream information to hand the dump writer; its buffers are never written to.
inline MINIDUMP_USER_STREAM_INFORMATION* toolDumpMark()
{
    static MINIDUMP_USER_STREAM stream = {kToolDumpMarkStreamType, sizeof(kToolDumpMarkText) - 1,
        const_cast<char*>(kToolDumpMarkText)};
    static MINIDUMP_USER_STREAM_INFORMATION information = {1, &stream};
    return &information;
}

} // namespace prt
