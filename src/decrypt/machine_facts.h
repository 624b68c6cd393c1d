#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prt {

// The machine as the report's system-information file describes it. Empty text where the file
// says nothing (the summary prints "not recorded" there).
struct MachineFacts {
    std::string windows;
    std::string memory;
    std::string processor;
    std::string monitor;
    std::vector<std::string> audio;
    std::vector<std::string> video;
    std::vector<std::string> monitors;
};

// Fed the UTF-8 lines of "SystemInfo\SystemInfo.txt" one by one: systeminfo's lines first, the
// environment where systeminfo printed nothing, the monitor line and the device sections. Keeps
// only what the page shows: each device list stops at kMostDevices, with "and N more" after it.
class CMachineFactsReader {
public:
    static constexpr std::size_t kMostDevices = 32;

    void addLine(std::string_view line);
    MachineFacts facts() const;

private:
    MachineFacts facts_;
    std::string osName_;
    std::string osVersion_;
    std::string processorIdentifier_;
    std::string processorCount_;
    std::vector<std::string>* section_ = nullptr;
    std::size_t notKept_[3] = {};
    bool inEnvironment_ = false;
    bool processorsNext_ = false;
};

// The same over the whole text.
MachineFacts readMachineFacts(std::string_view text);

} // namespace prt
