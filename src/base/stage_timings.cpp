#include "base/stage_timings.h"

namespace prt {

CStageTimings::CStageTimings()
{
    GetSystemTime(&start_);
}

void CStageTimings::recordStageTime(const wchar_t* stage, double seconds)
{
    try {
        stages_.push_back({stage, seconds});
    } catch (...) {
        // A time not kept costs the manifest one line, nothing more.
    }
}

} // namespace prt
