/*
 * Keeps one partial line between add calls, so a line split across reads comes out whole from a
 * later add or from finish.
 */
#include "sysinfo/dump_output_lines.h"

namespace prt {

std::vector<std::string> CDumpOutputLines::add(const char* bytes, std::size_t count)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        const char byte = bytes[i];
        // "\r\n" produces one line, because the empty text between the two ends is dropped.
        if (byte == '\n' || byte == '\r') {
            if (!pending_.empty()) {
                lines.push_back(std::move(pending_));
            }
            // A moved-from string is valid but unspecified; clearing it makes the next line start
            // empty.
            pending_.clear();
            continue;
        }
        pending_.push_back(byte);
        // A 5000-byte line becomes one piece of 4095 bytes and one of 905.
        if (pending_.size() == kLongestLine) {
            lines.push_back(std::move(pending_));
            pending_.clear();
        }
    }
    return lines;
}

std::vector<std::string> CDumpOutputLines::finish()
{
    std::vector<std::string> lines;
    if (!pending_.empty()) {
        lines.push_back(std::move(pending_));
    }
    pending_.clear();
    return lines;
}

} // namespace prt
