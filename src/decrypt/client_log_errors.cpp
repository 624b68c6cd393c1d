/*
 * Counts ERROR and FATAL lines of the client's logs, fed one at a time, keeping the ten newest by
 * timestamp and a tally per period keyed by a prefix of the timestamp. addLine widens that tally
 * from minutes toward years once it holds more than kMostHeldPeriods keys. overTime widens a copy
 * further for display, and newest makes the kept text printable only when read.
 */
#include "decrypt/client_log_errors.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "decrypt/text_encoding.h"

namespace prt {

namespace {

constexpr std::size_t kLongestShownLine = 400;

bool hasTimeShape(std::string_view line)
{
    // Matches "YYYY-MM-DD hh:mm:ss" by shape only, one character at a time; the field values are
    // not range-checked.
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    if (line.size() < sizeof(shape) - 1) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < sizeof(shape); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (shape[i] == 'd' ? !digit : line[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

// The lengths of a minute "YYYY-MM-DD hh:mm", an hour, a day, a month and a year, widest last.
constexpr std::size_t kPeriodLengths[] = {16, 13, 10, 7, 4};

std::size_t widerPeriod(std::size_t length)
{
    // A year (4) has nothing wider and comes back unchanged, which callers use to stop widening;
    // 13 gives 10.
    for (std::size_t i = 0; i + 1 < std::size(kPeriodLengths); ++i) {
        if (kPeriodLengths[i] == length) {
            return kPeriodLengths[i + 1];
        }
    }
    return length;
}

std::map<std::string, std::size_t> widened(const std::map<std::string, std::size_t>& periods, std::size_t length)
{
    std::map<std::string, std::size_t> wider;
    for (const auto& [period, count] : periods) {
        // Keys that share a prefix merge and their counts add up: "2026-12-09 10:10" and
        // "2026-12-09 10:11" both go into "2026-12-09 10" at length 13.
        wider[period.substr(0, length)] += count;
    }
    return wider;
}

bool isErrorLine(std::string_view line)
{
    // The level is the word after the thread's bracket near the start, never a word of the message.
    const std::size_t bracket = line.find("] ");
    // A bracket found past column 48 is taken to lie inside the message, so the line is not an
    // error line.
    if (bracket == std::string_view::npos || bracket > 48) {
        return false;
    }
    std::string_view rest = line.substr(bracket + 2);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    // The trailing space keeps words such as ERRORS from matching.
    return rest.substr(0, 6) == "ERROR " || rest.substr(0, 6) == "FATAL ";
}

} // namespace

void CClientLogErrors::addLine(const std::string& log, std::string_view line)
{
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (!isErrorLine(line)) {
        return;
    }
    ++total_;
    // A line without the time shape still counts in total and may be kept, but adds to no period.
    const std::string time = hasTimeShape(line) ? std::string(line.substr(0, 19)) : std::string();
    if (!time.empty()) {
        ++perPeriod_[time.substr(0, periodLength_)];
        // Years are four digits, so the widest periods are bounded whatever the log holds.
        if (perPeriod_.size() > kMostHeldPeriods && widerPeriod(periodLength_) != periodLength_) {
            periodLength_ = widerPeriod(periodLength_);
            perPeriod_ = widened(perPeriod_, periodLength_);
        }
    }
    // order_ breaks ties between equal times by arrival; untimed lines have an empty time and so
    // sort before every timed one.
    std::pair<std::string, std::size_t> key{time, order_++};
    // When the map is full, a line older than the oldest kept one is dropped without being
    // inserted; otherwise it goes in and the oldest is evicted.
    if (newest_.size() == kKeptLines && key < newest_.begin()->first) {
        return; // older than every line kept
    }
    newest_.emplace(std::move(key), LogErrorLine{time, log, std::string(line.substr(0, kLongestShownLine))});
    if (newest_.size() > kKeptLines) {
        newest_.erase(newest_.begin());
    }
}

std::vector<LogErrorLine> CClientLogErrors::newest() const
{
    std::vector<LogErrorLine> lines;
    for (const auto& [key, line] : newest_) {
        lines.push_back({line.time, line.log, printable(line.text)});
    }
    return lines;
}

std::vector<std::pair<std::string, std::size_t>> CClientLogErrors::overTime() const
{
    std::size_t length = periodLength_;
    std::map<std::string, std::size_t> periods = perPeriod_;
    // Per-minute counts are shown per hour unless all of them fall in one hour; 10:10 and 11:05
    // give two hour keys, so hours are shown.
    if (length == kPeriodLengths[0]) {
        std::map<std::string, std::size_t> hours = widened(periods, kPeriodLengths[1]);
        if (hours.size() > 1) {
            periods = std::move(hours);
            length = kPeriodLengths[1];
        }
    }
    while (periods.size() > kMostShownPeriods && widerPeriod(length) != length) {
        length = widerPeriod(length);
        periods = widened(periods, length);
    }
    std::vector<std::pair<std::string, std::size_t>> shown(periods.begin(), periods.end());
    if (shown.size() > kMostShownPeriods) {
        // When even years exceed kMostShownPeriods, only the last 48 keys stay, which are the
        // newest because the map sorts by time.
        shown.erase(shown.begin(), shown.end() - static_cast<std::ptrdiff_t>(kMostShownPeriods));
    }
    return shown;
}

bool isClientLogEntry(const std::string& entryName)
{
    const std::size_t slash = entryName.find_last_of("\\/");
    // Only the last path component is tested, in lower case, so Logs/VOSSEL.LOG.1 matches.
    std::string name = slash == std::string::npos ? entryName : entryName.substr(slash + 1);
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* part : {"vossel.log", "vossel_ui.log", "krb5.log"}) {
        if (name.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace prt
