#pragma once

#include <string>

// The client crashing on purpose, as a real crash would: main calls OrmelCrashDispatch, which calls
// OrmelCrashDeliver, which calls OrmelCrashTouch, which writes through a null pointer. The three
// are exported by name, so that a full dump's copy of this program's image names them. The
// unhandled-exception filter then writes a dump with the exception to dumpPath, as the client's
// crash handler does (the whole memory when fullMemory, else a plain minidump), and ends the
// process with kCrashDumpWritten, or kCrashDumpFailed when no dump could be written.
inline constexpr unsigned kCrashDumpWritten = 0xC5;
inline constexpr unsigned kCrashDumpFailed = 0xC6;
[[noreturn]] void crashOnPurpose(const std::wstring& dumpPath, bool fullMemory);
