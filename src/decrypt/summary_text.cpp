/*
 * Renders summarySections as plain text. Each title stands on its own line, with a blank line
 * before every title but the first. Rows are an indented label padded to a column, then the value.
 * List lines are indented two spaces, and chart blocks are left out.
 */
#include <algorithm>
#include <sstream>

#include "decrypt/text_encoding.h"
#include "decrypt/triage_summary.h"

namespace prt {

std::string summaryText(const TriageSummary& summary)
{
    std::ostringstream out;
    const std::vector<SummarySection> sections = summarySections(summary);
    for (const SummarySection& section : sections) {
        out << (&section == &sections.front() ? "" : "\n") << section.title << "\n";
        for (const SummaryBlock& block : section.blocks) {
            if (block.kind == SummaryBlock::Kind::row) {
                std::string label = "  " + printable(block.label) + ":";
                // The label is padded to 18 bytes with at least one space after the colon: "
                // Name:" (7 bytes) is padded to 18, while a 20-byte label gets one space.
                label.resize(std::max<std::size_t>(label.size() + 1, 18), ' ');
                out << label << (block.value.empty() ? "not recorded" : printable(block.value)) << "\n";
            } else if (block.kind == SummaryBlock::Kind::lines) {
                for (const std::string& line : block.lines) {
                    out << "  " << printable(line) << "\n";
                }
                if (block.lines.empty()) {
                    out << "  " << block.label << "\n";
                }
            }
        }
    }
    return out.str();
}

} // namespace prt
