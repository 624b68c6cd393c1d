#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "decrypt/report_batch.h"

namespace prt {

// The index page of many reports: the reports grouped by crash signature (the most frequent
// first), each group with its count, when it was first and last seen, the client versions it was
// seen in and links to the reports' own pages; then the files that could not be read, with why.

// A file name for each report's page, in the order of the files: the report file's name with
// ".html", every character outside letters, digits, "._-" made "_"; "report-N.html" (N its place
// in the files' order) where two would be the same without case or where Windows would not take
// the name (a device name such as "CON"). Plain in any link and on any system.
std::vector<std::string> reportPageNames(const std::vector<std::filesystem::path>& files);

// pages[i] is the link (relative to the index) to outcomes[i]'s page; a report not read has none.
std::string summaryIndexHtml(const std::vector<ReportOutcome>& outcomes, const std::vector<std::string>& pages);

} // namespace prt
