#pragma once

#include <chrono>
#include <exception>
#include <new>

#include "base/stage_timings.h"

namespace prt {

// The boundary of one stage of a run. Memory can run out anywhere in a large report (a copy of the
// archive, a long text); the stage then ends with one line in the diagnostic log and the run goes
// on with its next stage, instead of the whole tool ending without a word. False when the stage
// did not run to its end. A stage that ran to its end has its time recorded in timings.
void logStageStopped(const wchar_t* stage, const char* reason) noexcept;

template <typename Stage>
bool runStage(CStageTimings& timings, const wchar_t* stage, Stage&& body) noexcept
{
    const auto started = std::chrono::steady_clock::now();
    try {
        body();
        timings.recordStageTime(stage, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        return true;
    } catch (const std::bad_alloc&) {
        logStageStopped(stage, "out of memory");
    } catch (const std::exception& error) {
        logStageStopped(stage, error.what());
    } catch (...) {
        logStageStopped(stage, "unexpected error");
    }
    return false;
}

} // namespace prt
