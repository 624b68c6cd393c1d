#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace prt {

// How long the run's stages took, kept as they end, for the report's manifest.

struct StageTime {
    std::wstring stage;
    double seconds = 0;
};

// The run's start and its stages' times. The run owns one, made as it starts; its stages run on
// the main thread, which alone records and reads them.
class CStageTimings {
public:
    // Notes now (UTC) as the run's start.
    CStageTimings();

    CStageTimings(const CStageTimings&) = delete;
    CStageTimings& operator=(const CStageTimings&) = delete;

    SYSTEMTIME runStartUtc() const { return start_; }

    void recordStageTime(const wchar_t* stage, double seconds);
    // Every stage that has ended so far, in the order they ended.
    const std::vector<StageTime>& stageTimes() const { return stages_; }

private:
    SYSTEMTIME start_ = {};
    std::vector<StageTime> stages_;
};

} // namespace prt
