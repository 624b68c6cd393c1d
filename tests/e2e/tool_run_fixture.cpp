/*
 * Helpers the end-to-end tests use to report failures and to pick lines out of the tool's
 * diagnostic log. TearDown adds a note only after a failed test, holding the log's last lines and
 * the tool's captured output. The free functions match messages either exactly or by prefix, where
 * rfind(prefix, 0) == 0 means the message starts with prefix.
 */
#include "tool_run_fixture.h"

#include <algorithm>
#include <iterator>

#include "support/failure_summary.h"

namespace prt {

void ToolRunTest::TearDown()
{
    if (!HasFailure()) {
        return;
    }
    const std::vector<std::string> lines = logMessages();
    // At most 80 lines are shown. With 200 lines the loop starts at index 120, and with an empty
    // log shown is 0, so only the output goes into the note.
    const size_t shown = std::min<size_t>(lines.size(), 80);
    std::string note = "the last " + std::to_string(shown) + " of " + std::to_string(lines.size())
        + " diagnostic log lines:\n";
    for (size_t i = lines.size() - shown; i < lines.size(); ++i) {
        note += "  " + lines[i] + "\n";
    }
    note += "the tool's output:\n" + output_;
    addFailureNote(note);
}

std::vector<std::string> messagesBetween(const std::vector<std::string>& messages,
    const std::string& first, const std::string& end)
{
    const auto begin = std::find(messages.begin(), messages.end(), first);
    if (begin == messages.end()) {
        return {};
    }
    // The search for end starts at begin, so an end line that comes before first is ignored. When
    // first and end are the same text, the range is empty.
    const auto stop = std::find(begin, messages.end(), end);
    return std::vector<std::string>(begin, stop);
}

bool hasMessageStartingWith(const std::vector<std::string>& messages, const std::string& prefix)
{
    return std::any_of(messages.begin(), messages.end(),
        [&](const std::string& message) { return message.rfind(prefix, 0) == 0; });
}

std::vector<std::string> withoutWorkerMessages(const std::vector<std::string>& messages)
{
    // A message that starts with any of these prefixes is dropped, and every other message keeps
    // its order.
    static const char* const workerPrefixes[] = {"System info file: ", "writeEnvironmentalVars Entered",
        "writeIpConfig Entered", "writeTaskList Entered", "writeWindowSystemInfo Entered",
        "writeMonitorResolution Entered", "writeSystemDevices Entered", "Unable to open ",
        "Unable to create process: ipconfig.exe", "Unable to create process: tasklist.exe",
        "Unable to create process: systeminfo.exe", "Failed to locate WMI.", "Connecting WMI",
        "Failed to initialize COM library.", "Connected to WMI namespace", "Gathering "};
    std::vector<std::string> kept;
    for (const auto& message : messages) {
        const bool fromWorker = std::any_of(std::begin(workerPrefixes), std::end(workerPrefixes),
            [&](const char* prefix) { return message.rfind(prefix, 0) == 0; });
        if (!fromWorker) {
            kept.push_back(message);
        }
    }
    return kept;
}

} // namespace prt
