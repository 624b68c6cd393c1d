#pragma once

#include <set>
#include <string>

#include "report/report_contents.h"

namespace prt {

// The names of one report's entries, kept apart. Every reader of a report (support staff, the
// companion's verify and extract) takes a name for one entry, so no two entries share one. Names
// are compared as Windows compares the files they become when extracted: without regard to case,
// "/" and "\" alike.
class CEntryNames {
public:
    // Keeps name for an entry the collection makes from a fixed place, still to come: material the
    // user pointed at never takes it.
    void keepFor(const std::wstring& name);

    // The prefix under which the entry prefix + fileName gets a name of its own: prefix itself
    // while that name is free (for material the user chose, also not kept for another entry);
    // otherwise prefix + label + "\", then prefix + label + " 2\" and so on, the first free one.
    std::wstring prefixFor(const std::wstring& prefix, const std::wstring& fileName, const std::wstring& label,
        bool chosenByUser) const;

    // An entry of that name is in the report now.
    void take(const std::wstring& name);

private:
    bool isFree(const std::wstring& name, bool chosenByUser) const;

    std::set<std::wstring> taken_;
    std::set<std::wstring> kept_;
};

// A folder name that says where the file at path came from: the name of the folder that holds it,
// with what a Windows file name may not hold taken out; fallback when nothing is left.
std::wstring folderLabelOf(const std::wstring& path, const std::wstring& fallback);

// The label of the folder an entry goes under when its name is taken: label when the caller gives
// one, otherwise the name of the folder the material came from, or where it came from in general
// ("Elsewhere", "Generated", "Exported").
std::wstring entryLabelFor(const EntryOrigin& origin, const std::wstring& label);

} // namespace prt
