#pragma once

#include <windows.h>

#include <string>

#include "base/scoped_handle.h"

namespace prt {

// Deleting and replacing files without following a link at their name. A symbolic link among the
// client's logs or at a working file's name may point at any file of the user's: the run deletes the
// link at most, never what it points to. A handle is opened with FILE_FLAG_OPEN_REPARSE_POINT, and
// what it reaches is checked as well, since not every file system opens a link as a link (Wine
// follows Unix links whatever the flag says): the system's own final path of the handle must name
// the same entry of the same folder.

// What a handle opened at path reached.
enum class OpenedEntry {
    TheFile, // the entry named path itself
    ALink,   // a link, or the file a link at path points to
    Unknown, // the system cannot say
};

// The handle to the entry at path, opened without following a link there where the system allows,
// and what it reached; file is empty (error set) when nothing could be opened.
struct EntryHandle {
    ScopedFileHandle file;
    OpenedEntry opened = OpenedEntry::Unknown;
    DWORD error = ERROR_SUCCESS;
};
EntryHandle openEntry(const std::wstring& path, DWORD access, DWORD share, DWORD flags = 0);

// What handle, opened at path, reached.
OpenedEntry openedEntryOf(HANDLE handle, const std::wstring& path);

// Removes the link at path as a link: a file of the run's own takes its name (a rename replaces a
// link, never writes through it), then goes. True when no link is left at path (also when none
// was there); false with a log line when one stays.
[[nodiscard]] bool removeLinkAt(const std::wstring& path);

// Deletes the file at path through a handle to the entry itself; a link there is removed as a
// link. True when nothing is left at path (also when nothing was there); false otherwise, with the
// system's error in error.
[[nodiscard]] bool deleteEntry(const std::wstring& path, DWORD& error);

} // namespace prt
