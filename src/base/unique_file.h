#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "base/scoped_handle.h"

namespace prt {

// A file made beside a final path, under a name no other file in that folder had, for what is
// written whole before it takes the final name (a dump, a report copied across volumes). Only the
// run that made it ever deletes it while it runs, so no file of the user's is written over or
// removed; one that a killed run left behind is removed by a later run (see stagingFileOwner).
struct UniqueFile {
    ScopedFileHandle file;
    std::wstring path;      // empty when no such file could be made
    DWORD error = ERROR_SUCCESS;
};

// Makes finalPath + "." + the process id + "-" + a number + ".partial" with CREATE_NEW, trying the next number while a
// file of that name exists, and opens it with access and share.
UniqueFile createFileBeside(const std::wstring& finalPath, DWORD access, DWORD share);

// The id of the process that made name as a file beside finalName (both without a folder, compared
// without regard to case): name is finalName + "." + a process id + "-" + a number + ".partial". None
// for any other name.
std::optional<unsigned long> stagingFileOwner(const std::wstring& name, const std::wstring& finalName);

} // namespace prt
