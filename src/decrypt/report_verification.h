#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "decrypt/report_budget.h"
#include "decrypt/zip_entries.h"

namespace prt {

// What verify finds in a report: every entry read once, in pieces, its CRC-32 checked and its
// SHA-256 computed, and the whole compared with the report's manifest, which is read as it
// inflates. What is kept per entry is a few dozen bytes, charged to the budget when there is one.
struct ReportVerification {
    static constexpr std::size_t kMostProblemsShown = 1000;

    std::vector<std::string> problems; // one line each, the first kMostProblemsShown
    std::size_t problemCount = 0;      // all of them
    bool hasManifest = false;
    std::size_t entries = 0;           // besides the manifest

    void add(std::string problem);
};

ReportVerification verifyReport(CZipReader& archive, CReportBudget* budget = nullptr);

} // namespace prt
