#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prt {

// The object counts the tool logs for each process it dumps, from its diagnostic log "PRT.txt":
// "Creating dump file for processID: 0x..., file:NAME", then "Handle count: N",
// "GDI handle count: N" and "USER object count: N".
struct ProcessObjectCounts {
    std::string processId; // as logged, "0x..."
    std::string dumpFile;
    long long handles = -1; // -1: not logged
    long long gdi = -1;
    long long user = -1;
};

// Fed the log's lines one by one; keeps the first kMostProcesses processes and counts the rest.
class CProcessObjectCountsReader {
public:
    static constexpr std::size_t kMostProcesses = 32;

    void addLine(std::string_view line);
    // The processes kept, the largest GDI count first.
    std::vector<ProcessObjectCounts> processes() const;
    std::size_t notKept() const { return notKept_; }

private:
    std::vector<ProcessObjectCounts> processes_;
    std::size_t notKept_ = 0;
    bool lastKept_ = false; // the counts that follow belong to a process kept
};

// The same over the whole log.
std::vector<ProcessObjectCounts> readProcessObjectCounts(std::string_view diagnosticLog);

} // namespace prt
