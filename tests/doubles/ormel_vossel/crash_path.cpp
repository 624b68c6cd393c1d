#include "crash_path.h"

#include <windows.h>
#include <dbghelp.h>

#include "base/scoped_handle.h"

using namespace prt;

namespace {

std::wstring g_dumpPath;
bool g_fullMemory = false;
// Read through a volatile so that the compiler cannot see the null pointer and turn the write into
// a trap of its own.
int* volatile g_target = nullptr;

LONG WINAPI writeCrashDump(EXCEPTION_POINTERS* pointers)
{
    ScopedFileHandle file(CreateFileW(g_dumpPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    MINIDUMP_EXCEPTION_INFORMATION exception{GetCurrentThreadId(), pointers, FALSE};
    const MINIDUMP_TYPE type = g_fullMemory
        ? static_cast<MINIDUMP_TYPE>(MiniDumpWithFullMemory | MiniDumpWithHandleData | MiniDumpWithThreadInfo)
        : MiniDumpNormal;
    const bool written = file
        && MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file.get(), type, &exception, nullptr, nullptr);
    file.reset();
    ExitProcess(written ? kCrashDumpWritten : kCrashDumpFailed);
}

} // namespace

// noipa keeps each a function of its own, called and returning like any other: no inlining, no
// tail calls folded away (the statement after each call runs once it returns).
extern "C" __declspec(dllexport) __attribute__((noipa)) void OrmelCrashTouch(int* target)
{
    *target = 0x0BAD;
}

extern "C" __declspec(dllexport) __attribute__((noipa)) void OrmelCrashDeliver(int* target)
{
    OrmelCrashTouch(target);
    __asm__ volatile("");
}

extern "C" __declspec(dllexport) __attribute__((noipa)) void OrmelCrashDispatch(int* target)
{
    OrmelCrashDeliver(target);
    __asm__ volatile("");
}

void crashOnPurpose(const std::wstring& dumpPath, bool fullMemory)
{
    g_dumpPath = dumpPath;
    g_fullMemory = fullMemory;
    SetUnhandledExceptionFilter(writeCrashDump);
    OrmelCrashDispatch(g_target);
    ExitProcess(kCrashDumpFailed);
}
