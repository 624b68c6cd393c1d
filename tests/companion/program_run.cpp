/*
 * Takes the last peak-memory line out of a run's error stream and returns its number, or returns 0
 * when no such line is there.
 */
#include "program_run.h"

#include <cstdlib>

namespace prt {

std::uint64_t takePeakMemoryLine(std::string& err)
{
    static const std::string kLine = "VosselPRTDecrypt: peak memory ";
    const std::size_t at = err.rfind(kLine);
    if (at == std::string::npos) {
        return 0;
    }
    const std::uint64_t bytes = std::strtoull(err.c_str() + at + kLine.size(), nullptr, 10);
    const std::size_t end = err.find('\n', at);
    err.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    return bytes;
}

} // namespace prt
