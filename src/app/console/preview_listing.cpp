/*
 * Builds the preview that a person reads. Every entry name is escaped and measured first, so the
 * columns can be padded to the widest name and size. Then come one numbered line per entry, the
 * left-out list with its reasons, and the destination path.
 */
#include "app/console/preview_listing.h"

#include <algorithm>
#include <sstream>

#include "app/console/console_output.h"
#include "platform/vosselutils/text.h"
#include "report/manifest.h"

namespace prt {

namespace {

std::wstring sizeText(const DeliveredEntry& entry)
{
    // An entry whose size is not known yet is one that the run itself would produce.
    return entry.sizeKnown ? std::to_wstring(entry.size) + L" bytes" : L"made by the run";
}

std::wstring padded(const std::wstring& text, size_t width)
{
    // Text at or past the width comes back unshortened, so an overlong cell pushes the later
    // columns of its line to the right.
    return text.size() >= width ? text : text + std::wstring(width - text.size(), L' ');
}

} // namespace

std::wstring previewListing(const ReportContents& contents, const std::wstring& outputPath)
{
    std::vector<std::wstring> names;
    size_t nameWidth = 0;
    size_t sizeWidth = 0;
    for (const auto& entry : contents.entries) {
        // Names are escaped before they are measured, so the width counts the escapes as they are
        // shown.
        names.push_back(escapeConsoleControls(vosselutils::toWideString(entry.name)));
        nameWidth = std::max(nameWidth, names.back().size());
        sizeWidth = std::max(sizeWidth, sizeText(entry).size());
    }
    std::wostringstream text;
    text << L"A report made now would hold " << contents.entries.size() << L" entries, in this order"
         << L" (nothing was collected, written, dumped or deleted):\r\n";
    for (size_t i = 0; i < contents.entries.size(); ++i) {
        const DeliveredEntry& entry = contents.entries[i];
        std::wstring number = std::to_wstring(i + 1);
        // Numbers are right-aligned in four columns; from 10000 on they simply grow wider.
        text << std::wstring(number.size() < 4 ? 4 - number.size() : 0, L' ') << number << L"  "
             << padded(names[i], nameWidth) << L"  " << padded(sizeText(entry), sizeWidth) << L"  "
             << padded(vosselutils::toWideString(treatmentText(entry.origin.treatment)), 17) << L"  "
             << escapeConsoleControls(sourceText(entry.origin)) << L"\r\n";
    }
    if (contents.leftOut.empty()) {
        text << L"Nothing would be left out.\r\n";
    } else {
        text << L"It would leave out " << contents.leftOut.size() << L":\r\n";
        for (const auto& left : contents.leftOut) {
            text << L"  " << escapeConsoleControls(left.path) << L": " << leftOutReasonText(left.reason) << L"\r\n";
        }
    }
    text << L"The report would go to " << escapeConsoleControls(outputPath) << L"\r\n";
    return text.str();
}

} // namespace prt
