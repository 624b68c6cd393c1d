#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace prt {

// A folder of reports as support staff gather them: reports of a handful of crashes, some of one
// crash, some encrypted for the test key, with different client versions and times; then one
// damaged report, one zip archive that is not a report and one file that is not a zip at all.

// The crashes the reports hold, each the same dump in every report of it.
enum class BatchCrash { accessViolation, stackOverrun, inSystemModule, hang, noDump };

struct BatchReport {
    std::string file;
    BatchCrash crash = BatchCrash::noDump;
    bool encrypted = false;
    std::string clientVersion;
    std::string time; // the end of the report's run, ISO 8601 in UTC
};

struct BatchFolder {
    std::vector<BatchReport> reports; // in the order of their file names
    std::string damaged;              // a report cut in half
    std::string foreign;              // a zip archive of something else
    std::string notZip;               // a text file, which the folder form passes over
};

// Writes count reports (and the three other files) into folder, which exists.
bool writeBatchFolder(const std::filesystem::path& folder, std::size_t count, BatchFolder& written);

// How many reports of each crash, in the order of the enumeration.
std::vector<std::size_t> crashCounts(const BatchFolder& folder);

} // namespace prt
