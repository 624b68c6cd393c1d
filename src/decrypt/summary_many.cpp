/*
 * Summarises many report files in one run. It finds the files, reads each through readReports, and
 * prints per report a console line or a JSON line. With an index path it also writes each report's
 * HTML page into a folder named after the index plus "-reports", then the index page linking them.
 * In that mode console lines are not printed and problem lines go to err. The render callback
 * receives each report's position i in files, which indexes pages and files alike, and the outcome
 * callback prints and collects results. The exit code is kExitFailed when any report was not read,
 * though the rest are still written.
 */
#include "decrypt/command_messages.h"
#include "decrypt/companion_commands.h"
#include "decrypt/file_access.h"
#include "decrypt/output_file.h"
#include "decrypt/report_batch.h"
#include "decrypt/summary_index.h"
#include "decrypt/text_encoding.h"
#include "decrypt/triage_summary.h"

namespace prt {

namespace {

std::string orDash(const std::string& text)
{
    // A missing field prints as "-" so every console line keeps the same number of space-separated
    // columns.
    return text.empty() ? "-" : printable(text);
}

// "FILE  TIME  CLIENT-VERSION  SIGNATURE", or "FILE  not read: WHY".
std::string consoleLine(const ReportOutcome& report)
{
    // Every field taken from a report goes through printable, so its control characters are
    // escaped before they reach the console.
    return printable(report.file) + "  " + orDash(report.time) + "  " + orDash(report.clientVersion) + "  "
        + (report.signature.empty() ? "no crash" : printable(report.signature)) + "\n";
}

std::string problemLine(const std::string& file, const std::string& problem)
{
    return printable(file) + "  not read: " + printable(problem) + "\n";
}

// A link to a page in the index's folder, in the form a URL takes: the folder is named after the
// index, which support staff name as they like.
std::string pageLink(const std::string& folder, const std::string& page)
{
    std::string link;
    // Each byte outside letters, digits and "._-/" is percent-encoded on its own, so a UTF-8
    // folder name stays a valid URL path. A space becomes "%20", and "é" (bytes C3 A9) becomes
    // "%C3%A9"; the "/" joining folder and page is kept.
    for (const unsigned char c : folder + "/" + page) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '_' || c == '-' || c == '/';
        static const char* const kHex = "0123456789ABCDEF";
        link += plain ? std::string(1, static_cast<char>(c)) : std::string{'%', kHex[c >> 4], kHex[c & 15]};
    }
    return link;
}

} // namespace

int summaryManyCommand(const std::vector<std::string>& reports, const std::optional<std::string>& key, bool json,
    const std::optional<std::string>& index, std::ostream& out, std::ostream& err)
{
    std::vector<std::filesystem::path> files;
    std::string why;
    if (!findReportFiles(reports, files, why)) {
        return failWith(err, why);
    }
    if (files.empty()) {
        // Finding succeeded but matched no file; the message names only the first argument given.
        return failWith(err, "no report file (*.zip) in " + reports.front());
    }
    // The pages go into a folder beside the index, named after it; none of them, and not the
    // index, may take the place of a report or the key.
    std::filesystem::path indexPath;
    std::filesystem::path pagesFolder;
    std::vector<std::string> pages;
    if (index) {
        indexPath = pathFromUtf8(*index);
        // An index "out/triage.html" gives the pages folder "out/triage-reports", beside the
        // index.
        pagesFolder = indexPath.parent_path() / indexPath.stem();
        pagesFolder += "-reports";
        pages = reportPageNames(files);
        std::vector<std::filesystem::path> inputs = files;
        if (key) {
            inputs.push_back(pathFromUtf8(*key));
        }
        // All inputs are checked before anything is written. The index must not be any report or
        // the key, and the pages folder must not be the folder an input sits in. An input with no
        // parent part counts as being in the current folder.
        for (const std::filesystem::path& input : inputs) {
            if (isSameFile(indexPath, input)) {
                return failWith(err, "the index would replace " + utf8OfPath(input) + ", a report or the key; choose another name");
            }
            if (isSameFile(pagesFolder, input.has_parent_path() ? input.parent_path() : std::filesystem::path("."))) {
                return failWith(err, "the reports' pages would go into " + utf8OfPath(pagesFolder)
                        + ", among the reports; choose another name for the index");
            }
        }
        std::error_code failure;
        // With an error_code, create_directories reports failure instead of throwing, and a folder
        // that already exists is not a failure.
        std::filesystem::create_directories(pagesFolder, failure);
        if (failure) {
            return failWith(err, "cannot make the folder " + utf8OfPath(pagesFolder) + " for the reports' pages");
        }
    }
    const RenderReport render = [&](std::size_t i, const TriageSummary& summary, std::string& output,
        std::string& why) {
        if (index) {
            const std::string page = summaryHtml(summary);
            // A page that cannot be written makes the whole report count as not read, with why
            // naming the page.
            if (!writeOutputFile(pagesFolder / pathFromUtf8(pages[i]), page.data(), page.size(), true)) {
                why = "its page " + pages[i] + " cannot be written";
                return false;
            }
        }
        // Only JSON mode builds output text here; the console line is made later from the
        // outcome's fields.
        output = json ? summaryJsonLine(utf8OfPath(files[i].filename()), summary) : std::string();
        return true;
    };
    // What the index needs of every report; the output itself is printed as soon as its turn comes.
    std::vector<ReportOutcome> outcomes;
    bool allRead = true;
    readReports(files, key ? std::optional(pathFromUtf8(*key)) : std::nullopt, render, [&](ReportOutcome&& outcome) {
        // In JSON mode problems are always records on out. Otherwise they are plain lines, sent to
        // err when an index is written, because out then carries no per-report lines.
        if (!outcome.ok) {
            allRead = false;
            if (json) {
                out << problemJsonLine(outcome.file, outcome.why);
            } else {
                (index ? err : out) << problemLine(outcome.file, outcome.why);
            }
        } else if (json) {
            out << outcome.output;
        } else if (!index) {
            out << consoleLine(outcome);
        }
        // The output has been printed by now. Clearing and shrinking it keeps the outcomes held
        // for the index from holding every report's text in memory.
        outcome.output.clear();
        outcome.output.shrink_to_fit();
        if (index) {
            outcomes.push_back(std::move(outcome));
        }
    });
    if (index) {
        std::vector<std::string> links;
        // The link for outcomes[i] is built from pages[i], so this pairs outcomes with pages by
        // position and needs the outcomes in the order of files.
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            links.push_back(pageLink(utf8OfPath(pagesFolder.filename()), pages[i]));
        }
        const std::string page = summaryIndexHtml(outcomes, links);
        if (!writeOutputFile(indexPath, page.data(), page.size(), true)) {
            return failWith(err, "cannot write " + *index);
        }
        // This message goes to err, like the problems, so out is left for report output.
        err << "VosselPRTDecrypt: wrote " << *index << " and the reports' pages in " << utf8OfPath(pagesFolder) << "\n";
    }
    return allRead ? kExitDone : kExitFailed;
}

} // namespace prt
