/*
 * Builds MachineFacts from the lines of a system-information file, one line at a time. Flags and a
 * section pointer carry context between lines: processorsNext_ marks the line after
 * "Processor(s):", inEnvironment_ marks the environment-variable block, and section_ points at the
 * device list that is filling. facts() then combines the collected pieces without changing the
 * reader. Each device list gets an "and N more" line for the entries dropped past kMostDevices.
 */
#include "decrypt/machine_facts.h"

#include <map>

#include "decrypt/entry_lines.h"

namespace prt {

namespace {

// Strips spaces, tabs and carriage returns at both ends; a line of only those gives an empty
// string.
std::string trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The value after "Label:" on a line of systeminfo's output, or nothing.
bool labelled(std::string_view line, std::string_view label, std::string& value)
{
    // The label must be followed directly by a colon. "Total Physical Memory:   16,384 MB" gives
    // "16,384 MB", and a line that is just the label gives false.
    if (line.substr(0, label.size()) != label || line.size() <= label.size() || line[label.size()] != ':') {
        return false;
    }
    value = trimmed(line.substr(label.size() + 1));
    return true;
}

// The device sections of the device inventory: a title line, then blocks of "\tName:\tvalue".
const std::map<std::string, std::vector<std::string> MachineFacts::*> kSections = {
    {"Audio Devices", &MachineFacts::audio},
    {"Video Devices", &MachineFacts::video},
    {"Desktop Monitor", &MachineFacts::monitors},
};

} // namespace

void CMachineFactsReader::addLine(std::string_view line)
{
    // A carriage return left from CR LF line ends is removed so the exact title comparisons below
    // can match.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    std::string value;
    // Only the line right after "Processor(s):" is read, because the flag is cleared for every
    // line. "[01]: x64 Family 6" gives the text after its first colon, and a line without a colon
    // is kept whole.
    if (processorsNext_ && !trimmed(line).empty() && trimmed(line)[0] == '[') {
        const std::string entry = trimmed(line);
        const std::size_t colon = entry.find(':');
        facts_.processor = trimmed(std::string_view(entry).substr(colon == std::string::npos ? 0 : colon + 1));
    }
    processorsNext_ = false;
    if (line == "Environment Variables") {
        inEnvironment_ = true;
        return;
    }
    // A device title selects the list to fill and ends the environment block.
    const auto found = kSections.find(std::string(line));
    if (found != kSections.end()) {
        section_ = &(facts_.*(found->second));
        inEnvironment_ = false;
        return;
    }
    if (line == "USB Devices") {
        section_ = nullptr;
        return;
    }
    // Device names sit on indented lines, so the line is trimmed before the label is matched. Any
    // other line inside a section falls through to the checks below.
    if (section_ && labelled(trimmed(line), "Name", value) && !value.empty()) {
        if (section_->size() < kMostDevices) {
            section_->push_back(value);
        } else {
            // The slot follows the order of the lists in facts(): 0 audio, 1 video, 2 monitors.
            ++notKept_[section_ == &facts_.audio ? 0 : section_ == &facts_.video ? 1 : 2];
        }
    } else if (labelled(line, "OS Name", value)) {
        osName_ = value, inEnvironment_ = false;
    } else if (labelled(line, "OS Version", value)) {
        osVersion_ = value;
    } else if (labelled(line, "Total Physical Memory", value)) {
        facts_.memory = value;
    } else if (labelled(line, "Processor(s)", value)) {
        processorsNext_ = true;
    } else if (line.rfind("Monitor Resolution:", 0) == 0) {
        // 19 is the length of "Monitor Resolution:".
        facts_.monitor = trimmed(line.substr(19));
    } else if (inEnvironment_ && line.find('=') != std::string_view::npos && line.find('=') > 0) {
        const std::string_view name = line.substr(0, line.find('='));
        if (name == "PROCESSOR_IDENTIFIER") {
            processorIdentifier_ = trimmed(line.substr(line.find('=') + 1));
        } else if (name == "NUMBER_OF_PROCESSORS") {
            processorCount_ = trimmed(line.substr(line.find('=') + 1));
        }
    } else if (inEnvironment_ && !line.empty()) {
        inEnvironment_ = false; // ipconfig's output follows the variables
    }
}

MachineFacts CMachineFactsReader::facts() const
{
    MachineFacts facts = facts_;
    // With no OS Name the field stays empty; with both parts it reads "name, version".
    facts.windows = osName_.empty() ? std::string() : osName_ + (osVersion_.empty() ? "" : ", " + osVersion_);
    // The environment's processor text is used only when systeminfo gave none, with the count
    // appended when present.
    if (facts.processor.empty() && !processorIdentifier_.empty()) {
        facts.processor = processorIdentifier_;
        if (!processorCount_.empty()) {
            facts.processor += " (" + processorCount_ + " logical processors)";
        }
    }
    std::vector<std::string>* lists[] = {&facts.audio, &facts.video, &facts.monitors};
    for (int i = 0; i < 3; ++i) {
        if (notKept_[i] > 0) {
            // With 35 audio devices, 32 are kept and "and 3 more" is added after them.
            lists[i]->push_back("and " + std::to_string(notKept_[i]) + " more");
        }
    }
    return facts;
}

MachineFacts readMachineFacts(std::string_view text)
{
    CMachineFactsReader reader;
    // textLines splits the whole text the same way entries are split when read as lines.
    for (const std::string& line : textLines(text)) {
        reader.addLine(line);
    }
    return reader.facts();
}

} // namespace prt
