#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "report/report_contents.h"

namespace prt {

// What the delivered report holds, looked up by the files it was made from: the clean-up deletes
// the user's material only when the report at the output path holds it.

// How closely a file must match its entry before it may go.
enum class DeliveredMatch {
    Held,      // the report holds an entry made from it (a file that changes as the run goes on)
    SameSize,  // and the file is as large as that entry (a file nothing writes to any more)
    SameBytes, // and its bytes are the entry's, by size and SHA-256 (a log the client may still write)
};

class CDeliveredFiles {
public:
    // reportDelivered: this run's report reached the output path. contents must outlive this.
    CDeliveredFiles(const ReportContents& contents, bool reportDelivered);

    // Empty when the file at path may go; otherwise why it stays, for its log line: the reason it
    // was left out, "not in the report", or "changed since it was collected".
    std::wstring whyKept(const std::wstring& path, DeliveredMatch match) const;

    // As whyKept with SameBytes, for a file the caller holds open: what is compared is what that
    // handle reads, so that the file deleted through it is the file that was compared.
    std::wstring whyKeptOpen(const std::wstring& path, HANDLE file) const;

private:
    // The entry made from path, or null with why set.
    const DeliveredEntry* entryFor(const std::wstring& path, std::wstring& why) const;

    bool reportDelivered_;
    // By the name of the file each stems from, in upper case: a file the clean-up may delete is
    // compared, by what the file system says it is, with the few entries of its name only, and no
    // path of a report of any size is converted or looked at until one is asked for.
    std::multimap<std::wstring, const DeliveredEntry*> entries_;
    std::multimap<std::wstring, const LeftOutMaterial*> leftOut_;
};

// Whether what file reads from its start is entry's bytes, by size and SHA-256; the file's
// position is moved.
bool holdsEntryBytes(HANDLE file, const DeliveredEntry& entry);

} // namespace prt
