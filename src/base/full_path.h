#pragma once

#include <string>
#include <string_view>

namespace prt {

// Whether a and b are the same text without regard to case, as the file system compares names.
bool equalIgnoringCase(std::wstring_view a, std::wstring_view b);

// What follows the last backslash of path (all of it when it has none), and what comes before, that
// backslash included (nothing when it has none).
std::wstring_view nameOfPath(std::wstring_view path);
std::wstring folderOfPath(const std::wstring& path);

// The path as the system spells it in full (GetFullPathNameW), without a length limit; the text
// itself when the system cannot say.
std::wstring fullPathOf(const std::wstring& path);

// The path in a form that two spellings of one file share: in full, with the long names of the
// folders that exist in place of their short 8.3 names. Names are still to be compared without
// regard to case, as the file system compares them.
std::wstring comparablePath(const std::wstring& path);

// comparablePath in upper case: one key for every spelling of a path, for looking paths up.
std::wstring pathKey(const std::wstring& path);

// Whether a and b name the same file, however each is spelt: the file system's identity of the file
// decides (see file_identity.h), and for a file not made yet the identity of its folder and its name,
// without regard to case. An empty path names none.
bool isSamePath(const std::wstring& a, const std::wstring& b);

// Whether path, however spelt, is an entry directly inside folder (the same folder by identity, as
// for isSamePath), as a listing of folder + "*" finds it. name receives the entry's name.
bool isEntryOfFolder(const std::wstring& path, const std::wstring& folder, std::wstring& name);

} // namespace prt
