/*
 * Builds the index page for many reports. groupsBySignature gathers the reports that were read by
 * crash signature, along with their first and last times and client versions. summaryIndexHtml
 * lists the groups, largest first, each linking to its reports' pages, and then lists the files
 * not read with the reason. reportPageNames gives one page name per file, and pages must line up
 * index for index with outcomes.
 */
#include "decrypt/summary_index.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "decrypt/output_name.h"
#include "decrypt/text_encoding.h"
#include "decrypt/triage_summary.h"

namespace prt {

namespace {

// The reports of one signature.
struct SignatureGroup {
    std::string signature;
    std::vector<std::size_t> reports; // indexes into the outcomes, in the files' order
    std::string first;
    std::string last;
    std::set<std::string> clientVersions;
};

// std::map yields groups in signature order, and the stable sort by report count keeps that order
// among groups of equal size.
std::vector<SignatureGroup> groupsBySignature(const std::vector<ReportOutcome>& outcomes)
{
    std::map<std::string, SignatureGroup> bySignature;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const ReportOutcome& report = outcomes[i];
        if (!report.ok) {
            continue;
        }
        SignatureGroup& group = bySignature[report.signature];
        group.signature = report.signature;
        group.reports.push_back(i);
        // Times are ISO 8601 in UTC, so their text sorts as they do.
        if (!report.time.empty()) {
            // first is set only from nonempty times, so an empty first means no time seen yet. max
            // needs no such check, because any time beats the empty string.
            group.first = group.first.empty() ? report.time : std::min(group.first, report.time);
            group.last = std::max(group.last, report.time);
        }
        if (!report.clientVersion.empty()) {
            group.clientVersions.insert(report.clientVersion);
        }
    }
    std::vector<SignatureGroup> groups;
    for (auto& [signature, group] : bySignature) {
        groups.push_back(std::move(group));
    }
    std::stable_sort(groups.begin(), groups.end(),
        [](const SignatureGroup& a, const SignatureGroup& b) { return a.reports.size() > b.reports.size(); });
    return groups;
}

std::string cell(const std::string& className, const std::string& text)
{
    // Empty text shows as a greyed "not recorded" cell.
    return text.empty() ? "<td class=\"" + className + " none\">not recorded</td>"
                        : "<td class=\"" + className + "\">" + htmlEscaped(text) + "</td>";
}

constexpr std::size_t kLongestPageStem = 100;

} // namespace

// Turns each byte outside letters, digits, '.', '_' and '-' into '_', so a multi-byte UTF-8
// character becomes several underscores. A name rejected by isPlainFileName, or one that matches
// an earlier name without regard to case, becomes report-N.html, where N is the file's position
// counting from 1, then report-N-2.html and so on. Example: A.dmp and a.dmp give A.dmp.html and
// report-2.html.
std::vector<std::string> reportPageNames(const std::vector<std::filesystem::path>& files)
{
    std::vector<std::string> names;
    std::set<std::string> taken; // compared without case, as Windows names files
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string name;
        for (const char c : utf8OfPath(files[i].filename())) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                || c == '_' || c == '-';
            name += plain ? c : '_';
        }
        // A name the file system takes with the writer's staging suffix added.
        name.resize(std::min(name.size(), kLongestPageStem));
        std::string page = name + ".html";
        std::string folded = asciiLowered(page);
        for (int n = 1; !isPlainFileName(page) || !taken.insert(folded).second; ++n) {
            page = "report-" + std::to_string(i + 1) + (n > 1 ? "-" + std::to_string(n) : "") + ".html";
            // The fallback name is already lower case, so it needs no folding.
            folded = page;
        }
        names.push_back(page);
    }
    return names;
}

std::string summaryIndexHtml(const std::vector<ReportOutcome>& outcomes, const std::vector<std::string>& pages)
{
    const std::vector<SignatureGroup> groups = groupsBySignature(outcomes);
    std::size_t notRead = 0;
    for (const ReportOutcome& report : outcomes) {
        notRead += report.ok ? 0 : 1;
    }
    std::ostringstream body;
    body << "<p class=\"totals\">" << outcomes.size() << (outcomes.size() == 1 ? " file" : " files") << ": "
         << outcomes.size() - notRead << " read, " << notRead << " not read; " << groups.size()
         << (groups.size() == 1 ? " signature" : " signatures") << "</p>\n";
    body << "<section><h2>Reports by crash signature</h2>\n<table class=\"index\">\n<tr><th>Signature</th><th>Reports</th>"
            "<th>First seen</th><th>Last seen</th><th>Client versions</th><th>Report pages</th></tr>\n";
    for (const SignatureGroup& group : groups) {
        std::string versions;
        for (const std::string& version : group.clientVersions) {
            versions += (versions.empty() ? "" : ", ") + version;
        }
        body << "<tr>"
             << (group.signature.empty() ? "<td class=\"signature none\">no crash</td>" : cell("signature", group.signature))
             << "<td class=\"count\">" << group.reports.size() << "</td>" << cell("first", group.first)
             << cell("last", group.last) << cell("versions", versions) << "<td><ul>";
        for (const std::size_t i : group.reports) {
            const ReportOutcome& report = outcomes[i];
            // pages[i] belongs to the outcome at the same index and is used as a relative link.
            body << "<li><a href=\"" << htmlEscaped(pages[i]) << "\">" << htmlEscaped(report.file) << "</a>"
                 << (report.time.empty() ? "" : " " + htmlEscaped(report.time))
                 << (report.encrypted ? " (encrypted)" : "") << "</li>";
        }
        body << "</ul></td></tr>\n";
    }
    body << "</table></section>\n";
    // Reports that failed to read are kept out of every group and listed here with the reason each
    // was not read.
    if (notRead > 0) {
        body << "<section><h2>Files not read</h2>\n<table class=\"index\">\n";
        for (const ReportOutcome& report : outcomes) {
            if (!report.ok) {
                body << "<tr><th>" << htmlEscaped(report.file) << "</th><td class=\"problem\">"
                     << htmlEscaped(report.why) << "</td></tr>\n";
            }
        }
        body << "</table></section>\n";
    }
    return htmlDocument("Problem reports", body.str());
}

} // namespace prt
