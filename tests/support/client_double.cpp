/*
 * Starts the client double with a named manual-reset event that the double must signal, then waits
 * up to 30 seconds for it. A double that cannot start, has exited, or stays silent aborts the
 * whole test program.
 */
#include "support/client_double.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/scoped_handle.h"

namespace prt {

RunningClientDouble::RunningClientDouble(const std::wstring& args, const EnvironmentOverrides& overrides)
{
    // The name joins this process's id with a counter. Doubles started at the same time, by this
    // test process or another, therefore never share an event.
    static std::atomic<unsigned> counter{0};
    const std::wstring readyName = L"prt-test-client-ready-" + std::to_wstring(GetCurrentProcessId())
        + L"-" + std::to_wstring(++counter);
    ScopedKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    // The double's --ready option always comes first, with the caller's own arguments after it.
    std::wstring allArgs = L"--ready " + readyName;
    if (!args.empty()) {
        allArgs += L" " + args;
    }
    program_ = startProgram(testBinaryFolder() + L"OrmelVossel.exe", allArgs, overrides);
    if (!ready || !program_.isRunning() || WaitForSingleObject(ready.get(), 30000) != WAIT_OBJECT_0) {
        std::fputs("the client double did not come up\n", stderr);
        std::abort();
    }
}

} // namespace prt
