/*
 * Renders a TriageSummary as one self-contained HTML page. summarySections supplies sections of
 * blocks, each drawn as a table row, an inline SVG bar chart of error lines over time, a
 * preformatted list of lines, or a note when the list is empty. Text from the report passes
 * through htmlEscaped. htmlDocument wraps a body in the shared head, inline style and content
 * security policy, and the index page uses it as well.
 */
#include <algorithm>
#include <sstream>

#include "decrypt/text_encoding.h"
#include "decrypt/triage_summary.h"

namespace prt {

// printable is applied first, and then the five characters that carry meaning in markup or
// attributes become entities. The result can stand in element text and in quoted attribute values.
std::string htmlEscaped(const std::string& text)
{
    std::string out;
    for (const char c : printable(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// "10:13" of a minute "2026-12-09 10:13", "09:00" of an hour "2026-12-09 09"; a day, a month or a
// year as it is.
std::string timeOfDay(const std::string& period)
{
    // A period longer than 11 characters keeps what follows the date and its separator. A
    // 13-character hour leaves 2 digits and gains ":00", while a 16-character minute leaves its 5
    // characters. A day, month or year is short enough to pass through unchanged.
    const std::string time = period.size() > 11 ? period.substr(11) : period;
    return time.size() == 2 ? time + ":00" : time;
}

// What one bar stands for, by the length of its period.
const char* periodName(std::size_t length)
{
    switch (length) {
    case 16: return "minute";
    case 13: return "hour";
    case 10: return "day";
    case 7: return "month";
    default: return "year";
    }
}

// The error lines over time as bars, drawn inline: the page loads nothing from anywhere.
std::string errorChart(const std::vector<std::pair<std::string, std::size_t>>& periods)
{
    if (periods.empty()) {
        return "<p class=\"none\">no error line with a time</p>\n";
    }
    // most starts at 1, so a chart whose counts are all zero divides by 1 rather than 0.
    std::size_t most = 1;
    for (const auto& period : periods) {
        most = std::max(most, period.second);
    }
    const int barWidth = 34;
    const int gap = 6;
    const int height = 120;
    // Example: 3 periods make the chart 3 × (34 + 6) + 6 = 126 pixels wide. The extra 20 pixels of
    // height hold the labels below the axis.
    const int width = static_cast<int>(periods.size()) * (barWidth + gap) + gap;
    std::ostringstream svg;
    svg << "<figure><svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-label=\"Error lines over time\" width=\""
        << width << "\" height=\"" << height + 20 << "\" viewBox=\"0 0 " << width << " " << height + 20 << "\">\n";
    int x = gap;
    for (const auto& [period, count] : periods) {
        // Bars scale to the height less 14, which leaves room for the count above the tallest bar.
        // Example: count 5 out of most 10 gives 53 pixels.
        const int bar = static_cast<int>(static_cast<double>(count) * (height - 14) / static_cast<double>(most));
        svg << "<rect class=\"bar\" x=\"" << x << "\" y=\"" << height - bar << "\" width=\"" << barWidth << "\" height=\""
            << bar << "\"><title>" << htmlEscaped(period) << ": " << count << "</title></rect>"
            << "<text x=\"" << x + barWidth / 2 << "\" y=\"" << height - bar - 3 << "\">" << count << "</text>"
            << "<text x=\"" << x + barWidth / 2 << "\" y=\"" << height + 14 << "\">" << htmlEscaped(timeOfDay(period))
            << "</text>\n";
        x += barWidth + gap;
    }
    // The caption's unit comes from the length of the first period.
    svg << "<line x1=\"0\" y1=\"" << height << "\" x2=\"" << width << "\" y2=\"" << height << "\"/>\n</svg>\n"
        << "<figcaption>Error lines per " << periodName(periods.front().first.size()) << ", from "
        << htmlEscaped(periods.front().first) << " to " << htmlEscaped(periods.back().first) << "</figcaption></figure>\n";
    return svg.str();
}

const char* const kStyle =
    "body{font:14px/1.4 system-ui,sans-serif;margin:2em;color:#1b1b1b}"
    "h1{font-size:1.4em}h2{font-size:1.1em;border-bottom:1px solid #ccc;padding-bottom:.2em;margin-top:1.6em}"
    "table{border-collapse:collapse}th{text-align:left;padding:.15em 1.2em .15em 0;vertical-align:top;font-weight:600}"
    "td{padding:.15em 0}.none{color:#888}pre{background:#f5f5f5;padding:.6em;overflow-x:auto}"
    "rect.bar{fill:#c0392b}svg text{font-size:10px;text-anchor:middle;fill:#333}svg line{stroke:#999}"
    ".index th,.index td{padding:.25em 1.2em .25em 0;border-bottom:1px solid #eee;vertical-align:top}"
    ".index ul{margin:0;padding-left:1em}.index td.first,.index td.last{white-space:nowrap}";

} // namespace

std::string summaryHtml(const TriageSummary& summary)
{
    std::ostringstream body;
    for (const SummarySection& section : summarySections(summary)) {
        body << "<section><h2>" << htmlEscaped(section.title) << "</h2>\n";
        bool inTable = false;
        for (const SummaryBlock& block : section.blocks) {
            // Opens a table when a run of rows starts and closes it when another kind of block
            // follows, so consecutive rows share one table.
            if ((block.kind == SummaryBlock::Kind::row) != inTable) {
                body << (inTable ? "</table>\n" : "<table>\n");
                inTable = !inTable;
            }
            if (block.kind == SummaryBlock::Kind::row) {
                body << "<tr><th>" << htmlEscaped(block.label) << "</th><td"
                     << (block.value.empty() ? " class=\"none\">not recorded" : ">" + htmlEscaped(block.value))
                     << "</td></tr>\n";
            } else if (block.kind == SummaryBlock::Kind::chart) {
                body << errorChart(summary.errorsOverTime);
            } else if (block.lines.empty()) {
                body << "<p class=\"none\">" << htmlEscaped(block.label) << "</p>\n";
            } else {
                body << "<pre>";
                for (const std::string& line : block.lines) {
                    body << htmlEscaped(line) << "\n";
                }
                body << "</pre>\n";
            }
        }
        // Closes a table still open when the section ends with rows.
        body << (inTable ? "</table>\n" : "") << "</section>\n";
    }
    return htmlDocument("Problem report " + summary.reportName, body.str());
}

// The title serves as both the page's title and its h1, escaped each time.
std::string htmlDocument(const std::string& title, const std::string& body)
{
    std::ostringstream html;
    // Self-contained: the policy lets the page load nothing at all, its style being inline. Links
    // between pages are navigation, which it does not govern.
    html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
         << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
         << "<title>" << htmlEscaped(title) << "</title>\n<style>" << kStyle << "</style></head>\n"
         << "<body>\n<h1>" << htmlEscaped(title) << "</h1>\n" << body << "</body></html>\n";
    return html.str();
}

} // namespace prt
