/*
 * Keeps two sets of normalised names: those of entries already in the report, and those kept for
 * fixed entries still to come. prefixFor finds a free prefix for a new entry by trying label
 * folders in turn, numbered after the first. entryLabelFor and folderLabelOf derive that label
 * from the caller, from the source folder's name or from the kind of source. prefixFor only looks;
 * the caller must call take for the name it uses.
 */
#include "report/entry_names.h"

#include <windows.h>

#include <algorithm>

namespace prt {

namespace {

std::wstring comparable(std::wstring name)
{
    // "Config/a.txt" and "config\A.TXT" give the same key: the slashes become backslashes and the
    // letters upper case.
    std::replace(name.begin(), name.end(), L'/', L'\\');
    if (!name.empty()) {
        CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    }
    return name;
}

// Where material without a folder of its own came from, for a second entry of its name.
std::wstring fallbackLabel(const EntryOrigin& origin)
{
    switch (origin.source) {
    case EntrySource::File: return L"Elsewhere";
    case EntrySource::Generated: return L"Generated";
    case EntrySource::Exported: return L"Exported";
    case EntrySource::EarlierRun: return L"Earlier";
    }
    // Reached only for a source value outside the four cases above.
    return L"Elsewhere";
}

} // namespace

void CEntryNames::keepFor(const std::wstring& name)
{
    kept_.insert(comparable(name));
}

void CEntryNames::take(const std::wstring& name)
{
    taken_.insert(comparable(name));
}

bool CEntryNames::isFree(const std::wstring& name, bool chosenByUser) const
{
    const std::wstring key = comparable(name);
    // Kept names block only material the user chose; entries from fixed places may still take
    // them.
    return taken_.count(key) == 0 && (!chosenByUser || kept_.count(key) == 0);
}

std::wstring CEntryNames::prefixFor(const std::wstring& prefix, const std::wstring& fileName, const std::wstring& label,
    bool chosenByUser) const
{
    if (isFree(prefix + fileName, chosenByUser)) {
        return prefix;
    }
    // Every name of this form is tried in turn; the report holds fewer entries than there are numbers.
    for (unsigned long number = 1;; ++number) {
        // With prefix "Logs\", label "Elsewhere" and file "a.log", the names tried are
        // "Logs\a.log", then "Logs\Elsewhere\a.log", then "Logs\Elsewhere 2\a.log". The first
        // numbered try has no suffix.
        const std::wstring candidate = prefix + label + (number == 1 ? L"" : L" " + std::to_wstring(number)) + L"\\";
        if (isFree(candidate + fileName, chosenByUser)) {
            return candidate;
        }
    }
}

std::wstring folderLabelOf(const std::wstring& path, const std::wstring& fallback)
{
    // Takes the component before the last separator: "C:\Data\Run\x.log" gives "Run". A path with
    // no separator gives an empty folder, and so the fallback.
    const size_t end = path.find_last_of(L"\\/");
    std::wstring folder = end == std::wstring::npos ? std::wstring() : path.substr(0, end);
    const size_t start = folder.find_last_of(L"\\/");
    if (start != std::wstring::npos) {
        folder.erase(0, start + 1);
    }
    std::wstring label;
    for (wchar_t c : folder) {
        // Control characters and characters Windows forbids in names are dropped: "C:\x.log" gives
        // the folder "C:", and so the label "C".
        if (c >= 0x20 && std::wstring_view(L"<>:\"/\\|?*").find(c) == std::wstring_view::npos) {
            label += c;
        }
    }
    // A folder made only of dots or spaces ends up empty and falls back.
    while (!label.empty() && (label.back() == L'.' || label.back() == L' ')) {
        label.pop_back();
    }
    return label.empty() ? fallback : label;
}

std::wstring entryLabelFor(const EntryOrigin& origin, const std::wstring& label)
{
    if (!label.empty()) {
        return label;
    }
    // Material with no path gets the general label of its source.
    return origin.path.empty() ? fallbackLabel(origin) : folderLabelOf(origin.path, fallbackLabel(origin));
}

} // namespace prt
