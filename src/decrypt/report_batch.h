#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decrypt/triage_summary.h"

namespace prt {

// Many reports read at once: the files a support engineer names (reports, or folders of them),
// each read in parallel with its own budget, and what became of each handed back in the order of
// the files' names, whatever order the workers finish in.

// The report files the words name, sorted by file name (then by path, for equal names in
// different folders): a folder gives the files directly in it whose name ends in ".zip" (any
// case), the form every report has, plain or encrypted, without going into its folders; a file
// gives itself, whatever its name. False, with why, when a word names nothing.
[[nodiscard]] bool findReportFiles(const std::vector<std::string>& words, std::vector<std::filesystem::path>& files,
    std::string& why);

// Whether a verb's words ask for many reports rather than one, and then which are reports and
// which the key: many when a folder is among them, when there are more than two, or when the
// second of two is itself a zip archive (no key is). The last word is the key when its file holds
// a PEM text, as every key does. One report with or without its key is left to the one-report form.
bool splitManyReportWords(const std::vector<std::string>& words, std::vector<std::string>& reports,
    std::optional<std::string>& key);

// What the many-report forms keep of one report: its line and its place in the index. A report
// that could not be read has only its file and why.
struct ReportOutcome {
    bool ok = false; // read, and rendered
    std::string why; // why not, when not ok
    std::filesystem::path path;
    std::string file; // the file's own name
    std::string reportName;
    std::string time; // when the report was made (the end of its run)
    std::string clientVersion;
    std::string signature; // crashSignature(); empty: no crash
    bool encrypted = false;
    std::string output; // what render made of it, printed in order
};

// Called in a worker for each report read whole, while its summary exists: sets the output to
// print for it, and may write files of its own (the report's page). False, with why, when it fails.
using RenderReport =
    std::function<bool(std::size_t index, const TriageSummary& summary, std::string& output, std::string& why)>;
// Called on the calling thread for each report in the order of files, once it and all before it
// are done, so that output streams and only the reports being read are held.
using TakeOutcome = std::function<void(ReportOutcome&& outcome)>;

// Reads the files over reportWorkers() threads, each report opened with the key when it is
// encrypted and read within its own budget. A report that cannot be opened, exceeds
// its budget or runs out of memory is an outcome that says why, never the end of the run.
void readReports(const std::vector<std::filesystem::path>& files, const std::optional<std::filesystem::path>& key,
    const RenderReport& render, const TakeOutcome& take);

// One worker per processor, at most one per report; fewer in a 32-bit process, whose address
// space holds only a few reports' budgets at once.
unsigned reportWorkers(std::size_t reports);

} // namespace prt
