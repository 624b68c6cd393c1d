/*
 * Pulls the handle, GDI and USER counts logged for each dumped process out of the diagnostic log's
 * lines. messageOf strips the time stamp. addLine opens a record at each "Creating dump file" line
 * and fills the latest record from the count lines after it, so lines must come in log order.
 * processes() hands back a sorted copy. readProcessObjectCounts splits a whole log with textLines
 * and feeds every line through one reader.
 */
#include "decrypt/diagnostic_log_facts.h"

#include <algorithm>
#include <cstdlib>

#include "decrypt/entry_lines.h"

namespace prt {

namespace {

// The message of a log line "[YYYY-MM-DD hh:mm:ss,mmm] message".
std::string_view messageOf(std::string_view line)
{
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::size_t end = line.find("] ");
    // In "[YYYY-MM-DD hh:mm:ss,mmm] " the closing bracket sits at index 24 and the message starts
    // at 26; a line without that shape is taken whole as its message.
    return line.size() > 26 && line[0] == '[' && end == 24 ? line.substr(26) : line;
}

long long countAfter(std::string_view message, std::string_view prefix)
{
    // The prefix already matched, so the substr cannot start past the end; 19 characters hold any
    // long long's digits, and strtoll stops at the first non-digit and gives 0 when none come, so
    // "Handle count: 412" gives 412.
    const std::string digits(message.substr(prefix.size(), 19));
    return std::strtoll(digits.c_str(), nullptr, 10);
}

} // namespace

void CProcessObjectCountsReader::addLine(std::string_view line)
{
    static constexpr std::string_view kCreating = "Creating dump file for processID: ";
    static constexpr std::string_view kHandles = "Handle count: ";
    static constexpr std::string_view kGdi = "GDI handle count: ";
    static constexpr std::string_view kUser = "USER object count: ";
    const std::string_view message = messageOf(line);
    if (message.rfind(kCreating, 0) == 0) {
        // After kMostProcesses records, each further "Creating" line only adds to notKept_ and
        // clears lastKept_, so its count lines are dropped rather than written into the last kept
        // record.
        lastKept_ = processes_.size() < kMostProcesses;
        if (!lastKept_) {
            ++notKept_;
            return;
        }
        const std::string_view rest = message.substr(kCreating.size());
        const std::size_t comma = rest.find(", file:");
        ProcessObjectCounts process;
        // Without ", file:" the find gives npos, so the whole rest is the id and dumpFile stays
        // empty; the 7 skips ", file:" itself.
        process.processId = std::string(rest.substr(0, comma));
        process.dumpFile = comma == std::string_view::npos ? std::string() : std::string(rest.substr(comma + 7));
        processes_.push_back(process);
    } else if (!lastKept_) {
        return;
    } else if (message.rfind(kHandles, 0) == 0) {
        processes_.back().handles = countAfter(message, kHandles);
    } else if (message.rfind(kGdi, 0) == 0) {
        processes_.back().gdi = countAfter(message, kGdi);
    } else if (message.rfind(kUser, 0) == 0) {
        processes_.back().user = countAfter(message, kUser);
    }
}

std::vector<ProcessObjectCounts> CProcessObjectCountsReader::processes() const
{
    // The stable sort keeps log order among equal GDI counts, and a process whose GDI count was
    // not logged (-1) comes after every logged one.
    std::vector<ProcessObjectCounts> sorted = processes_;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const ProcessObjectCounts& a, const ProcessObjectCounts& b) { return a.gdi > b.gdi; });
    return sorted;
}

std::vector<ProcessObjectCounts> readProcessObjectCounts(std::string_view log)
{
    CProcessObjectCountsReader reader;
    for (const std::string& line : textLines(log)) {
        reader.addLine(line);
    }
    return reader.processes();
}

} // namespace prt
