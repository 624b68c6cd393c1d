#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace prt {

// How the companion's functions say that they failed, one way throughout. A function whose failure
// changes what the companion does returns a [[nodiscard]] bool, or a [[nodiscard]] pointer or
// optional that is empty then; when it can say why, it takes a std::string& why, which holds the
// reason for the user when it fails. A function that hands back data as well returns a struct
// whose bool ok says whether it worked and whose std::string why says why not. An object used step
// by step (the zip reader's entry stream, the report's budget) keeps the reason of its failure for
// its callers to ask. Only what a function's name (failWith, writeFailureLine) or its comment says
// is written to the user. No caller drops a result that says whether a call worked without a
// comment saying why that changes nothing there.

// The companion's verbs. Each takes the arguments after its verb (UTF-8), writes its result to out
// and what went wrong to err, and returns the exit status: 0 done, 1 failed (or, for verify, the
// report is not whole), 2 wrong arguments; verify returns 3 for an older report without a manifest
// whose structure and CRCs are right.

// decrypt REPORT KEY [OUTPUT] (and the old form without the verb): writes the plain report archive
// to OUTPUT, by default beside REPORT under the report's own archive file name, which then never
// replaces a file. The one output file is the only thing ever written.
[[nodiscard]] int decryptCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// verify REPORT [KEY]: the zip structure, every entry's CRC-32, and every entry against the manifest.
[[nodiscard]] int verifyCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// summary REPORT [KEY] [--json] [--html OUT.html]: the triage page on out, as text or JSON, or as
// a self-contained HTML file at the path given (which it replaces once the page is whole).
[[nodiscard]] int summaryCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// summary DIR|REPORT... [KEY] [--json] [--html INDEX.html]: many reports at once, read in parallel
// (see report_batch.h), in the order of their file names: one line each on out, or one JSON object
// each (JSON Lines), or an index page grouping them by crash signature with each report's page in
// a folder beside it. A file that cannot be read is a line saying why; the status is then 1.
[[nodiscard]] int summaryManyCommand(const std::vector<std::string>& reports, const std::optional<std::string>& key,
    bool json, const std::optional<std::string>& index, std::ostream& out, std::ostream& err);

// extract REPORT [KEY] DIR [--overwrite]: every entry into DIR, never outside it, never over an
// existing file unless --overwrite.
[[nodiscard]] int extractCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The whole command line after the program's name.
[[nodiscard]] int runCompanion(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace prt
